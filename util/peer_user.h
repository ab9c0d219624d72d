// Who is at the other end of a local channel. The window's hand-over between two starts of
// the program talks only to the same user: a packs' path sent to a stranger's process, or a
// stranger's paths queued, would be one user acting for another.
#pragma once

#include <cstdint>

// Which end of the channel the other process holds.
enum class TChannelEnd : uint8_t {
    ceServer,  // we connected to it
    ceClient,  // it connected to us
};

// Whether the process at the other end of `channel` runs as this process's user. `channel` is
// a connected local socket's descriptor (POSIX: the peer's credentials as the kernel recorded
// them when it connected or listened) or a named pipe's handle (Windows: the user of the
// peer's process token). False whenever the answer cannot be had.
bool PeerIsThisUser(intptr_t channel, TChannelEnd peer);

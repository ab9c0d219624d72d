// The hand-over between two starts of the program: a start given packs while a window is
// running hands them to that window and ends, and the window takes them as if they had been
// dropped on it. Here is what both ends say, whatever carries it (a local socket, a named
// pipe, a window message), and what the window allows a caller.
//
// A message is the tag 'P', the payload's length in four bytes (big-endian), then the payload:
// the packs' full paths in UTF-8, each followed by a null (no path holds one). The window
// answers with the one byte 'T' once the packs are in its queue; any other end of the
// conversation means the caller keeps its packs and opens its own window.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace HandOver {

inline constexpr char kTag = 'P';
inline constexpr char kTaken = 'T';
inline constexpr size_t kHeaderSize = 5;

// What the window allows: whoever connects is the user's own program, or something that
// pretends to be. Either way a caller costs at most LargestPayload bytes for at most Deadline.
struct TLimits {
    // A command line's worth of packs: 64 paths of the longest a POSIX system allows.
    uint32_t LargestPayload = 64 * 4096;
    // Callers served at once; a caller beyond them is cut off at once.
    size_t MostCallers = 8;
    // From a caller's connection to its message's last byte.
    std::chrono::milliseconds Deadline{10000};
};

// The message that hands `packs` over, or nothing when its payload would be larger than
// `largestPayload` (the caller then keeps its packs).
std::optional<std::string> Encode(const std::vector<std::u16string>& packs,
                                  uint32_t largestPayload = TLimits{}.LargestPayload);

// Reads one message as its bytes arrive. It never holds more than the header and the payload
// it allows, and it refuses, before the payload arrives, a length beyond the limit.
class TReader {
public:
    enum class TState : uint8_t {
        rsReading,   // wants more bytes
        rsComplete,  // the whole message is in: Packs() holds it
        rsRefused,   // not a message of ours: the caller is to be cut off
    };

    explicit TReader(uint32_t largestPayload = TLimits{}.LargestPayload);

    // How many more bytes the message takes as far as is known (the header's until it is in,
    // then the payload's): read no more than this from the caller. Zero once the message is
    // complete or refused.
    size_t Wanted() const;
    // Takes the caller's next bytes, which may hold the header and the payload together. Bytes
    // beyond the message are a caller that does not stop: the message is refused.
    TState Feed(std::string_view bytes);
    TState State() const { return FState; }
    // The packs in the order they were sent; empty until the message is complete.
    const std::vector<std::u16string>& Packs() const { return FPacks; }

private:
    void finish();

    uint32_t FLargestPayload;
    TState FState = TState::rsReading;
    std::string FHeader;
    std::string FPayload;
    uint32_t FPayloadSize = 0;
    std::vector<std::u16string> FPacks;
};

}  // namespace HandOver

// Full paths of the packs named on a command line: relative ones resolved against
// `currentFolder` (which the running window does not share), "." and ".." steps taken, in the
// platform's separators; empty arguments are left out.
std::vector<std::u16string> PacksFromArguments(const std::vector<std::u16string>& arguments,
                                               const std::u16string& currentFolder);

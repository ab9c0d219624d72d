// One window per user session. A start of the program given packs while a window is running
// hands the packs to that window and ends; the window takes them as if they had been dropped
// on it. The message and the limits are the core's (HandOver); this is the channel that
// carries them: a named pipe of the user's session, "\\.\pipe\Pelmora-<user SID>-<session>".
//
// A pipe rather than WM_COPYDATA: a window message does not say who sent it, while both ends
// of a pipe can ask the system for the other's process and check its user (PeerIsThisUser).
// The pipe's access list admits this user alone, remote clients are refused, and the first
// instance is made with FILE_FLAG_FIRST_PIPE_INSTANCE, so a name held by anyone else (another
// user's squatter included) makes the window run on its own rather than share it.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/core/hand_over.h"

// The pipe of this user's session; empty when the user cannot be read.
std::wstring SessionChannelName();

// Hands `packs` to the window listening on `channel`; true only once a window of this user has
// confirmed it took them. False when no window listens, the listener is another user's, the
// packs do not fit in one message, or no answer came within `timeoutMilliseconds`: the caller
// then opens its own window, so that no pack is lost.
bool HandPacksToRunningWindow(const std::wstring& channel, const std::vector<std::u16string>& packs,
                              DWORD timeoutMilliseconds = 5000);

// The running window's side: serves the callers on a thread of its own, at most
// TLimits::MostCallers at once (one pipe instance each; a caller beyond them finds the pipe
// busy), each held to the payload limit and the deadline, and hands the packs to the window's
// thread.
class TPackChannel {
public:
    explicit TPackChannel(std::wstring channel, HandOver::TLimits limits = {});
    // Stop().
    ~TPackChannel();
    TPackChannel(const TPackChannel&) = delete;
    TPackChannel& operator=(const TPackChannel&) = delete;

    const std::wstring& Name() const { return FChannel; }

    // Makes the pipe's instances. False when the name is taken (a live window, or anything
    // else) or the pipe cannot be made: the window then runs without the hand-over.
    bool Listen();
    // Starts serving. `wake` is called on the channel's thread each time packs are waiting;
    // it only asks the window's thread, without waiting, to call ServeBatches.
    void Start(std::function<void()> wake);
    // The window's thread: hands each waiting batch of packs to `take`, in the order they were
    // complete, and then answers its caller that the packs are taken.
    void ServeBatches(const std::function<void(const std::vector<std::u16string>&)>& take);
    // Stops serving: callers not yet answered are cut off (they keep their packs), the pipe
    // is closed. Safe to call more than once.
    void Stop();

private:
    struct TBatch;
    struct TCaller;

    void serve();
    void connect(TCaller& caller);
    void advance(TCaller& caller);
    void read(TCaller& caller);
    // Cuts the caller off (a batch not yet taken is withdrawn) and waits for the next one.
    void restart(TCaller& caller);
    void hangUp(TCaller& caller);
    void expire(TCaller& caller);

    std::wstring FChannel;
    HandOver::TLimits FLimits;
    std::vector<std::unique_ptr<TCaller>> FCallers;
    HANDLE FStop = nullptr;
    std::function<void()> FWake;
    std::thread FThread;
    std::mutex FLock;  // FBatches and each batch's flags
    std::deque<std::shared_ptr<TBatch>> FBatches;
};

#include "app/win32/pack_channel.h"

#include <sddl.h>

#include <algorithm>
#include <array>

#include "util/peer_user.h"
#include "util/process_user_windows.h"

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const {
        if (handle && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
};
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

// This process's user, as the bytes of its security identifier; empty when unreadable.
std::vector<BYTE> thisUser() {
    return ProcessUserSid(GetCurrentProcess());
}

// Milliseconds left until `deadline` (GetTickCount64), zero once it has passed.
DWORD remaining(ULONGLONG deadline) {
    const ULONGLONG now = GetTickCount64();
    return now >= deadline ? 0
                           : static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, INFINITE - 1));
}

// One overlapped read or write on `pipe`, waited for until `deadline`; true when all of
// `size` bytes went through.
bool transfer(HANDLE pipe, bool write, void* buffer, DWORD size, ULONGLONG deadline) {
    const OwnedHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) return false;
    OVERLAPPED io{};
    io.hEvent = event.get();
    const BOOL done = write ? WriteFile(pipe, buffer, size, nullptr, &io)
                            : ReadFile(pipe, buffer, size, nullptr, &io);
    if (!done && GetLastError() != ERROR_IO_PENDING) return false;
    if (WaitForSingleObject(io.hEvent, remaining(deadline)) != WAIT_OBJECT_0) CancelIoEx(pipe, &io);
    DWORD moved = 0;
    return GetOverlappedResult(pipe, &io, &moved, TRUE) && moved == size;
}

}  // namespace

std::wstring SessionChannelName() {
    std::vector<BYTE> user = thisUser();
    if (user.empty()) return {};
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(user.data(), &text)) return {};
    std::wstring name = std::wstring(L"\\\\.\\pipe\\Pelmora-") + text;
    LocalFree(text);
    // Pipe names are machine-wide: a user signed in twice gets one window per session.
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    return name + L"-" + std::to_wstring(session);
}

bool HandPacksToRunningWindow(const std::wstring& channel, const std::vector<std::u16string>& packs,
                              DWORD timeoutMilliseconds) {
    if (channel.empty()) return false;
    auto message = HandOver::Encode(packs);
    if (!message) return false;
    const ULONGLONG deadline = GetTickCount64() + timeoutMilliseconds;
    OwnedHandle pipe;
    for (;;) {
        // Identification only: the window may ask who we are, never act as us.
        pipe.reset(CreateFileW(
            channel.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
            FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
        if (pipe.get() != INVALID_HANDLE_VALUE) break;
        // Every instance busy with other callers: wait for one while there is time.
        if (GetLastError() != ERROR_PIPE_BUSY || remaining(deadline) == 0) return false;
        WaitNamedPipeW(channel.c_str(), std::max<DWORD>(remaining(deadline), 1));
    }
    // The packs' paths go to no one but this user's own window.
    if (!PeerIsThisUser(reinterpret_cast<intptr_t>(pipe.get()), TChannelEnd::ceServer)) {
        return false;
    }
    // The window comes forward when it takes the packs; this start, which the user just
    // made, may let it.
    ULONG window = 0;
    if (GetNamedPipeServerProcessId(pipe.get(), &window)) AllowSetForegroundWindow(window);
    if (!transfer(pipe.get(), true, message->data(), static_cast<DWORD>(message->size()),
                  deadline)) {
        return false;
    }
    // Only the window's answer says the packs are queued; a window that closes meanwhile
    // leaves them to this start.
    char answer = 0;
    return transfer(pipe.get(), false, &answer, 1, deadline) && answer == HandOver::kTaken;
}

// A batch of packs on its way to the window's thread.
struct TPackChannel::TBatch {
    std::vector<std::u16string> Packs;
    HANDLE Wake = nullptr;   // its caller's event, set once the batch is taken
    bool Taken = false;      // queued by the window: the caller is answered
    bool Withdrawn = false;  // its caller was cut off first: the window must not take it
};

// One pipe instance and the caller it serves.
struct TPackChannel::TCaller {
    enum class TStage : uint8_t {
        csConnecting,  // waits for a caller
        csReading,     // reads its message
        csHanding,     // the packs wait for the window's thread
        csAnswering,   // writes the answer
        csClosing,     // waits for the caller to hang up, so that it reads the answer
    };
    OwnedHandle Pipe;
    OwnedHandle Event;
    OVERLAPPED Io{};
    bool Pending = false;  // an overlapped operation is under way on Io
    TStage Stage = TStage::csConnecting;
    ULONGLONG Deadline = 0;  // while a caller is connected
    HandOver::TReader Reader;
    std::array<char, 4096> Buffer{};
    std::shared_ptr<TBatch> Batch;
};

TPackChannel::TPackChannel(std::wstring channel, HandOver::TLimits limits)
    : FChannel(std::move(channel)), FLimits(limits) {}

TPackChannel::~TPackChannel() {
    Stop();
}

bool TPackChannel::Listen() {
    if (FChannel.empty() || !FCallers.empty()) return false;
    std::vector<BYTE> user = thisUser();
    if (user.empty()) return false;
    // An access list that admits this user alone, to connect and to make instances.
    const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(user.data());
    std::vector<BYTE> acl(aclSize);
    SECURITY_DESCRIPTOR descriptor;
    if (!InitializeAcl(reinterpret_cast<ACL*>(acl.data()), aclSize, ACL_REVISION) ||
        !AddAccessAllowedAce(reinterpret_cast<ACL*>(acl.data()), ACL_REVISION, GENERIC_ALL,
                             user.data()) ||
        !InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&descriptor, TRUE, reinterpret_cast<ACL*>(acl.data()), FALSE)) {
        return false;
    }
    SECURITY_ATTRIBUTES security{sizeof security, &descriptor, FALSE};
    const auto instances = static_cast<DWORD>(std::clamp<size_t>(FLimits.MostCallers, 1, 64));
    const DWORD inBuffer = static_cast<DWORD>(HandOver::kHeaderSize) + 4096;
    for (DWORD index = 0; index < instances; ++index) {
        const DWORD open = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED |
                           (index == 0 ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
        OwnedHandle pipe(CreateNamedPipeW(
            FChannel.c_str(), open,
            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, instances,
            16, inBuffer, 0, &security));
        if (pipe.get() == INVALID_HANDLE_VALUE) {
            if (index == 0) return false;  // the name is someone else's
            break;
        }
        auto caller = std::make_unique<TCaller>();
        caller->Pipe = std::move(pipe);
        caller->Event.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!caller->Event) break;
        caller->Io.hEvent = caller->Event.get();
        FCallers.push_back(std::move(caller));
    }
    if (FCallers.empty()) return false;
    FStop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return FStop != nullptr;
}

void TPackChannel::Start(std::function<void()> wake) {
    if (!FStop || FThread.joinable()) return;
    FWake = std::move(wake);
    // Callers that came since Listen wait in their instances; they are served from here on.
    FThread = std::thread([this] { serve(); });
}

void TPackChannel::Stop() {
    if (FStop) SetEvent(FStop);
    if (FThread.joinable()) FThread.join();
    for (auto& caller : FCallers) hangUp(*caller);
    FCallers.clear();
    {
        std::lock_guard lock(FLock);
        for (auto& batch : FBatches) batch->Withdrawn = true;
        FBatches.clear();
    }
    if (FStop) CloseHandle(FStop);
    FStop = nullptr;
}

void TPackChannel::ServeBatches(
    const std::function<void(const std::vector<std::u16string>&)>& take) {
    // Under the lock, so that a caller is never both answered and cut off.
    std::lock_guard lock(FLock);
    while (!FBatches.empty()) {
        const std::shared_ptr<TBatch> batch = std::move(FBatches.front());
        FBatches.pop_front();
        if (batch->Withdrawn) continue;
        take(batch->Packs);
        batch->Taken = true;
        SetEvent(batch->Wake);
    }
}

void TPackChannel::serve() {
    for (auto& caller : FCallers) connect(*caller);
    std::vector<HANDLE> events{FStop};
    for (auto& caller : FCallers) events.push_back(caller->Event.get());
    for (;;) {
        ULONGLONG next = ~0ULL;
        for (auto& caller : FCallers) {
            if (caller->Stage != TCaller::TStage::csConnecting) {
                next = std::min(next, caller->Deadline);
            }
        }
        const DWORD wait = next == ~0ULL ? INFINITE : remaining(next);
        const DWORD woken =
            WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE, wait);
        if (woken == WAIT_OBJECT_0 || woken == WAIT_FAILED) return;
        for (auto& caller : FCallers) {
            if (WaitForSingleObject(caller->Event.get(), 0) == WAIT_OBJECT_0) {
                advance(*caller);
            } else if (caller->Stage != TCaller::TStage::csConnecting &&
                       GetTickCount64() >= caller->Deadline) {
                expire(*caller);
            }
        }
    }
}

void TPackChannel::connect(TCaller& caller) {
    caller.Stage = TCaller::TStage::csConnecting;
    caller.Batch.reset();
    ResetEvent(caller.Event.get());
    caller.Io = OVERLAPPED{};
    caller.Io.hEvent = caller.Event.get();
    if (ConnectNamedPipe(caller.Pipe.get(), &caller.Io)) {
        SetEvent(caller.Event.get());
        return;
    }
    switch (GetLastError()) {
        case ERROR_IO_PENDING:
            caller.Pending = true;
            return;
        case ERROR_PIPE_CONNECTED:
            // Connected between the pipe's making and this call: no operation is pending.
            SetEvent(caller.Event.get());
            return;
        default:
            // A caller that came and went already: the instance is cleared and waits anew.
            DisconnectNamedPipe(caller.Pipe.get());
            if (ConnectNamedPipe(caller.Pipe.get(), &caller.Io) ||
                GetLastError() == ERROR_IO_PENDING) {
                caller.Pending = true;
            }
            return;
    }
}

void TPackChannel::advance(TCaller& caller) {
    DWORD moved = 0;
    bool succeeded = true;
    if (caller.Pending) {
        caller.Pending = false;
        succeeded = GetOverlappedResult(caller.Pipe.get(), &caller.Io, &moved, FALSE) != FALSE;
    }
    ResetEvent(caller.Event.get());
    switch (caller.Stage) {
        case TCaller::TStage::csConnecting:
            // Another user's process is not heard at all.
            if (!succeeded || !PeerIsThisUser(reinterpret_cast<intptr_t>(caller.Pipe.get()),
                                              TChannelEnd::ceClient)) {
                return restart(caller);
            }
            caller.Deadline = GetTickCount64() + static_cast<ULONGLONG>(FLimits.Deadline.count());
            caller.Reader = HandOver::TReader(FLimits.LargestPayload);
            caller.Stage = TCaller::TStage::csReading;
            return read(caller);
        case TCaller::TStage::csReading: {
            if (!succeeded) return restart(caller);
            caller.Reader.Feed(std::string_view(caller.Buffer.data(), moved));
            switch (caller.Reader.State()) {
                case HandOver::TReader::TState::rsReading:
                    return read(caller);
                case HandOver::TReader::TState::rsRefused:
                    return restart(caller);
                case HandOver::TReader::TState::rsComplete:
                    break;
            }
            // One message per caller: more after it is not one of ours.
            DWORD more = 0;
            if (!PeekNamedPipe(caller.Pipe.get(), nullptr, 0, nullptr, &more, nullptr) ||
                more > 0) {
                return restart(caller);
            }
            caller.Batch = std::make_shared<TBatch>();
            caller.Batch->Packs = caller.Reader.Packs();
            caller.Batch->Wake = caller.Event.get();
            caller.Stage = TCaller::TStage::csHanding;
            {
                std::lock_guard lock(FLock);
                FBatches.push_back(caller.Batch);
            }
            if (FWake) FWake();
            return;
        }
        case TCaller::TStage::csHanding: {
            {
                std::lock_guard lock(FLock);
                if (!caller.Batch->Taken) return;
            }
            caller.Buffer[0] = HandOver::kTaken;
            caller.Stage = TCaller::TStage::csAnswering;
            if (WriteFile(caller.Pipe.get(), caller.Buffer.data(), 1, nullptr, &caller.Io) ||
                GetLastError() == ERROR_IO_PENDING) {
                caller.Pending = true;
                return;
            }
            return restart(caller);
        }
        case TCaller::TStage::csAnswering:
            // The caller hangs up once it has the answer; until then the answer stays in the
            // pipe, which a disconnection now would throw away.
            if (!succeeded) return restart(caller);
            caller.Stage = TCaller::TStage::csClosing;
            if (ReadFile(caller.Pipe.get(), caller.Buffer.data(), 1, nullptr, &caller.Io) ||
                GetLastError() == ERROR_IO_PENDING) {
                caller.Pending = true;
                return;
            }
            return restart(caller);
        case TCaller::TStage::csClosing:
            return restart(caller);
    }
}

void TPackChannel::read(TCaller& caller) {
    const DWORD wanted = static_cast<DWORD>(std::min(caller.Reader.Wanted(), caller.Buffer.size()));
    if (ReadFile(caller.Pipe.get(), caller.Buffer.data(), wanted, nullptr, &caller.Io) ||
        GetLastError() == ERROR_IO_PENDING) {
        // Completed at once or not: the event is set either way, and advance takes the result.
        caller.Pending = true;
        return;
    }
    restart(caller);
}

void TPackChannel::expire(TCaller& caller) {
    if (caller.Stage == TCaller::TStage::csHanding) {
        std::lock_guard lock(FLock);
        // Taken meanwhile: the answer is on its way (the event is set).
        if (caller.Batch->Taken) return;
        caller.Batch->Withdrawn = true;
    }
    // A caller slow to say its piece, or to hang up, does not keep its place.
    restart(caller);
}

void TPackChannel::restart(TCaller& caller) {
    hangUp(caller);
    connect(caller);
}

void TPackChannel::hangUp(TCaller& caller) {
    if (caller.Pending) {
        CancelIoEx(caller.Pipe.get(), &caller.Io);
        DWORD moved = 0;
        GetOverlappedResult(caller.Pipe.get(), &caller.Io, &moved, TRUE);
        caller.Pending = false;
    }
    if (caller.Batch) {
        std::lock_guard lock(FLock);
        if (!caller.Batch->Taken) caller.Batch->Withdrawn = true;
    }
    caller.Batch.reset();
    DisconnectNamedPipe(caller.Pipe.get());
    ResetEvent(caller.Event.get());
}

#include <windows.h>

#include <memory>
#include <vector>

#include "util/peer_user.h"
#include "util/process_user_windows.h"

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

}  // namespace

std::vector<BYTE> ProcessUserSid(HANDLE process) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return {};
    const OwnedHandle owned(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0) return {};
    std::vector<BYTE> buffer(size);
    if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return {};
    const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    if (!IsValidSid(sid)) return {};
    const auto* bytes = static_cast<const BYTE*>(sid);
    return {bytes, bytes + GetLengthSid(sid)};
}

bool PeerIsThisUser(intptr_t channel, TChannelEnd peer) {
    const auto pipe = reinterpret_cast<HANDLE>(channel);
    ULONG processId = 0;
    const BOOL known = peer == TChannelEnd::ceServer
                           ? GetNamedPipeServerProcessId(pipe, &processId)
                           : GetNamedPipeClientProcessId(pipe, &processId);
    if (!known || processId == 0) return false;
    const OwnedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process) return false;
    const std::vector<BYTE> theirs = ProcessUserSid(process.get());
    const std::vector<BYTE> ours = ProcessUserSid(GetCurrentProcess());
    return !theirs.empty() && theirs == ours;
}

// Who is at the other end of a named pipe: this user on both ends of our own pipe, and nobody
// we know behind a handle that is none.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "util/peer_user.h"

namespace {

TEST(PeerUserTest, BothEndsOfOurOwnPipeAreThisUser) {
    const std::wstring name =
        L"\\\\.\\pipe\\pelmora-peer-test-" + std::to_wstring(GetCurrentProcessId());
    const HANDLE server = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1,
                                           4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    const HANDLE client = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(client, INVALID_HANDLE_VALUE);
    ConnectNamedPipe(server, nullptr);  // already connected: ERROR_PIPE_CONNECTED
    EXPECT_TRUE(PeerIsThisUser(reinterpret_cast<intptr_t>(server), TChannelEnd::ceClient));
    EXPECT_TRUE(PeerIsThisUser(reinterpret_cast<intptr_t>(client), TChannelEnd::ceServer));
    CloseHandle(client);
    CloseHandle(server);
}

TEST(PeerUserTest, NoHandleIsNobodyWeKnow) {
    EXPECT_FALSE(
        PeerIsThisUser(reinterpret_cast<intptr_t>(INVALID_HANDLE_VALUE), TChannelEnd::ceServer));
}

}  // namespace

// Who is at the other end of a local socket: this user on both ends of a connection, and a
// process of another user seen as a stranger from either end (as root, which can become one).
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "support/scratch_folder.h"
#include "util/peer_user.h"

namespace {

constexpr uid_t kStranger = 65534;  // "nobody"

sockaddr_un addressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), std::min(path.size(), sizeof address.sun_path - 1));
    return address;
}

TEST(PeerUserTest, BothEndsOfOurOwnConnectionAreThisUser) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    EXPECT_TRUE(PeerIsThisUser(ends[0], TChannelEnd::ceClient));
    EXPECT_TRUE(PeerIsThisUser(ends[1], TChannelEnd::ceServer));
    close(ends[0]);
    close(ends[1]);
}

TEST(PeerUserTest, WhatIsNoSocketIsNobodyWeKnow) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    EXPECT_FALSE(PeerIsThisUser(ends[0], TChannelEnd::ceServer));
    close(ends[0]);
    close(ends[1]);
    EXPECT_FALSE(PeerIsThisUser(-1, TChannelEnd::ceServer));
}

// A process of another user connects to us, and we connect to one of another user's: neither
// passes for this user.
TEST(PeerUserTest, AnotherUsersProcessIsAStrangerFromEitherEnd) {
    if (geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
    const testsupport::ScratchFolder scratch;
    std::filesystem::permissions(scratch.path(), std::filesystem::perms::all);
    const sockaddr_un ours = addressOf(scratch.file("ours"));
    const sockaddr_un theirs = addressOf(scratch.file("theirs"));

    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&ours), sizeof ours), 0);
    ASSERT_EQ(listen(listening, 1), 0);
    ASSERT_EQ(chmod(ours.sun_path, 0777), 0);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);

    const pid_t stranger = fork();
    if (stranger == 0) {
        if (setgid(kStranger) != 0 || setuid(kStranger) != 0) _exit(99);
        // Listens at "theirs", then calls at "ours"; waits until we called back.
        const int own = socket(AF_UNIX, SOCK_STREAM, 0);
        if (bind(own, reinterpret_cast<const sockaddr*>(&theirs), sizeof theirs) != 0 ||
            listen(own, 1) != 0) {
            _exit(98);
        }
        const int call = socket(AF_UNIX, SOCK_STREAM, 0);
        if (connect(call, reinterpret_cast<const sockaddr*>(&ours), sizeof ours) != 0) _exit(97);
        if (write(ready[1], "c", 1) != 1) _exit(96);
        const int answered = accept(own, nullptr, nullptr);
        char byte;
        _exit(answered >= 0 && read(answered, &byte, 1) == 0 ? 0 : 95);
    }
    close(ready[1]);
    char called = 0;
    ASSERT_EQ(read(ready[0], &called, 1), 1);
    const int caller = accept(listening, nullptr, nullptr);
    ASSERT_GE(caller, 0);
    EXPECT_FALSE(PeerIsThisUser(caller, TChannelEnd::ceClient));

    const int toThem = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(connect(toThem, reinterpret_cast<const sockaddr*>(&theirs), sizeof theirs), 0);
    EXPECT_FALSE(PeerIsThisUser(toThem, TChannelEnd::ceServer));
    close(toThem);
    int status = 0;
    ASSERT_EQ(waitpid(stranger, &status, 0), stranger);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    close(caller);
    close(listening);
    close(ready[0]);
}

}  // namespace

// pelmora-extract stopped while it writes a large member: by Ctrl-C, a terminal hanging up, a
// termination request, killed outright, or by a second Ctrl-C while it stops. No partial file
// may remain, and the program ends as the signal ends a program, so that the shell reports the
// usual status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "support/cabinet_maker.h"
#include "support/files.h"
#include "support/pack_fixture.h"
#include "support/scratch_folder.h"
#include "support/zero_pack.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ScratchFolder;

// Waits until the process writes the one member at full pace: well past the pack's own size.
::testing::AssertionResult memberIsBeingWritten(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    long long written = 0;
    while ((written = clitest::processIoCounter(pid, "wchar:")) >= 0 && written < (8 << 20) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (written >= 8 << 20) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the member was never being written";
}

using clitest::StopSignalCase;

class StopSignalTest : public ::testing::TestWithParam<StopSignalCase> {};

TEST_P(StopSignalTest, MidMemberLeavesNoPartialFile) {
    const StopSignalCase& c = GetParam();
    ScratchFolder scratch;
    if (!c.caught && !clitest::offersFilesWithoutAName(scratch.path()))
        GTEST_SKIP() << "the file system of " << scratch.path()
                     << " has no files without a name (O_TMPFILE): a process killed outright "
                        "leaves its unfinished member's temporary file there";
    const fs::path pack = scratch / "Zeros.themepack";
    clitest::makeZeroPack(pack, 1, 32768);  // one member of 1 GB
    const pid_t pid = clitest::startProgram("pelmora-extract", {pack.string()}, scratch.path());
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(memberIsBeingWritten(pid));
    ASSERT_EQ(::kill(pid, c.signalNumber), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);

    // Ended by the signal itself: a shell reports 128 + its number (130, 143, 129).
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), c.signalNumber);
    // Neither the member nor any temporary file of it remains.
    EXPECT_EQ(clitest::entriesUnder(scratch / "Zeros"), std::vector<std::string>{});
    if (c.caught) {
        // The run was stopped, not cut short: it says so before it ends.
        const std::string err = testsupport::readFile(scratch / ".stderr");
        EXPECT_NE(err.find("Zeros.themepack: Process aborted by user"), std::string::npos) << err;
    }
}

// Kill cannot be caught: only a file without a name keeps the folder clean.
INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest, ::testing::ValuesIn(clitest::stopSignalCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Ctrl-C in a run of several packs, with one worker and with several: every pack being
// extracted stops after its member in hand and says so, the packs done before keep their
// pictures and their lines, in command-line order, and no later pack is started.
class StopSeveralPacksTest : public ::testing::TestWithParam<const char*> {};

TEST_P(StopSeveralPacksTest, StopsEveryPackInHandAndStartsNoOther) {
    ScratchFolder scratch;
    testsupport::makeCabinet(scratch / "Small1.themepack", {{"img1.jpg", "first"}});
    clitest::makeZeroPack(scratch / "Zeros1.themepack", 1, 32768);  // one member of 1 GB
    clitest::makeZeroPack(scratch / "Zeros2.themepack", 1, 32768);
    testsupport::makeCabinet(scratch / "Small2.themepack", {{"img1.jpg", "last"}});
    const std::string folder = scratch.path().string() + "/";
    const pid_t pid = clitest::startProgram(
        "pelmora-extract",
        {"-j", GetParam(), folder + "Small1.themepack", folder + "Zeros1.themepack",
         folder + "Zeros2.themepack", folder + "Small2.themepack"},
        scratch.path());
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(memberIsBeingWritten(pid));
    ASSERT_EQ(::kill(pid, SIGINT), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);

    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_EQ(testsupport::readFile(scratch / ".stdout"),
              folder + "Small1.themepack: 1 member extracted into " + folder + "Small1\n");
    // Each pack in hand names its member that was not written, then itself; the second large
    // pack is in hand too where a second worker took it.
    auto stopped = [&](const std::string& pack) {
        const std::string line = "pelmora-extract: " + folder + pack;
        return line + ": zeros0.jpg: Process aborted by user\n" + line +
               ": Process aborted by user\n";
    };
    const std::string err = testsupport::readFile(scratch / ".stderr");
    const std::string first = stopped("Zeros1.themepack");
    const std::string second = stopped("Zeros2.themepack");
    // A second worker may also have been stopped while it opened the pack, before any member.
    const std::string secondOpening =
        "pelmora-extract: " + folder + "Zeros2.themepack: Process aborted by user\n";
    const bool several = std::string(GetParam()) != "1";
    EXPECT_TRUE(err == first ||
                (several && (err == first + second || err == first + secondOpening)))
        << err;
    EXPECT_EQ(testsupport::readFile(scratch / "Small1" / "img1.jpg"), "first");
    for (const char* name : {"Zeros1", "Zeros2", "Small2"})
        EXPECT_FALSE(fs::exists(scratch / name)) << name;
}

INSTANTIATE_TEST_SUITE_P(Workers, StopSeveralPacksTest, ::testing::Values("1", "2"),
                         [](const auto& info) { return std::string("Jobs") + info.param; });

// A child process that the test ends outright and reaps if the test stops before it did.
class RunningChild {
public:
    explicit RunningChild(pid_t pid) : FPid(pid) {}
    ~RunningChild() {
        if (FPid <= 0) return;
        ::kill(FPid, SIGKILL);
        ::waitpid(FPid, nullptr, 0);
    }
    RunningChild(const RunningChild&) = delete;
    RunningChild& operator=(const RunningChild&) = delete;

    // Its wait status once it has ended, or nothing while it still runs after the limit (a
    // guard against a test that would wait for ever, not a measure of speed).
    std::optional<int> waitUpTo(std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (::waitpid(FPid, &status, WNOHANG) != FPid) {
            if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        FPid = -1;
        return status;
    }

private:
    pid_t FPid;
};

// Fills the pipe, so that a write to it blocks until somebody reads.
bool fillPipe(int writeEnd) {
    const int flags = ::fcntl(writeEnd, F_GETFL);
    if (flags < 0 || ::fcntl(writeEnd, F_SETFL, flags | O_NONBLOCK) != 0) return false;
    const std::string block(4096, 'x');
    while (::write(writeEnd, block.data(), block.size()) > 0) {
    }
    const bool full = errno == EAGAIN;
    // The flag belongs to the pipe's end itself, which the child shares: it must block there.
    return ::fcntl(writeEnd, F_SETFL, flags) == 0 && full;
}

// Waits until the process waits in a write to its standard error.
::testing::AssertionResult blockedWritingStandardError(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string line;
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
        std::getline(syscall, line);
        std::istringstream fields(line);
        long number = -1;
        std::string descriptor;
        if (fields >> number >> descriptor && (number == SYS_write || number == SYS_writev) &&
            descriptor == "0x2")
            return ::testing::AssertionSuccess();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return ::testing::AssertionFailure()
           << "the program never came to report the stop; last system call: " << line;
}

// A second Ctrl-C ends the program on the spot, even while its clean stop after the first is
// held up: here its report of the stop goes to a pipe that is full and never read, as to a
// terminal that takes no more output.
TEST(SecondStopSignalTest, EndsTheProgramWhileItsCleanStopIsHeldUp) {
    ScratchFolder scratch;
    const fs::path pack = scratch / "Zeros.themepack";
    clitest::makeZeroPack(pack, 1, 32768);  // one member of 1 GB
    int errorPipe[2];
    ASSERT_EQ(::pipe2(errorPipe, O_CLOEXEC), 0);
    struct CloseOnExit {
        int fd;
        ~CloseOnExit() { ::close(fd); }
    } readEnd{errorPipe[0]};
    const bool filled = fillPipe(errorPipe[1]);
    const pid_t pid = filled ? clitest::startProgram("pelmora-extract", {pack.string()},
                                                     scratch.path(), {}, errorPipe[1])
                             : -1;
    ::close(errorPipe[1]);
    ASSERT_TRUE(filled) << "the pipe could not be filled";
    ASSERT_GT(pid, 0);
    RunningChild child(pid);

    ASSERT_TRUE(memberIsBeingWritten(pid));
    ASSERT_EQ(::kill(pid, SIGINT), 0);
    ASSERT_TRUE(blockedWritingStandardError(pid));
    ASSERT_EQ(::kill(pid, SIGINT), 0);

    const std::optional<int> status = child.waitUpTo(std::chrono::seconds(30));
    ASSERT_TRUE(status) << "the second Ctrl-C left the program running";
    ASSERT_TRUE(WIFSIGNALED(*status)) << "exit status " << WEXITSTATUS(*status);
    EXPECT_EQ(WTERMSIG(*status), SIGINT);
    EXPECT_EQ(clitest::entriesUnder(scratch / "Zeros"), std::vector<std::string>{});
}

}  // namespace

// pelmora-extract stopped while it writes a large member: by Ctrl-C, a terminal hanging up, a
// termination request, or killed outright. No partial file may remain, and the program ends
// as the signal ends a program, so that the shell reports the usual status.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/files.h"
#include "support/pack_fixture.h"
#include "support/scratch_folder.h"
#include "support/zero_pack.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ScratchFolder;

using clitest::StopSignalCase;

class StopSignalTest : public ::testing::TestWithParam<StopSignalCase> {};

TEST_P(StopSignalTest, MidMemberLeavesNoPartialFile) {
    const StopSignalCase& c = GetParam();
    ScratchFolder scratch;
    const fs::path pack = scratch / "Zeros.themepack";
    clitest::makeZeroPack(pack, 1, 32768);  // one member of 1 GB
    const pid_t pid = clitest::startProgram("pelmora-extract", {pack.string()}, scratch.path());
    ASSERT_GT(pid, 0);

    // Waits until the member is being written: well past the pack's own size.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    long long written = 0;
    while ((written = clitest::processIoCounter(pid, "wchar:")) >= 0 && written < (8 << 20) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GE(written, 8 << 20) << "the member was never being written";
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

}  // namespace

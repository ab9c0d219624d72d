// pelmora-pack stopped while it packs a large picture: by Ctrl-C, a terminal hanging up, a
// termination request, or killed outright. The older pack of that name must stay as it was
// and nothing else may remain beside it; a caught signal also takes the temporary files
// along, and the program ends as the signal ends a program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/files.h"
#include "support/pack_fixture.h"
#include "support/picture_files.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ScratchFolder;

using clitest::StopSignalCase;

class PackStopSignalTest : public ::testing::TestWithParam<StopSignalCase> {};

TEST_P(PackStopSignalTest, LeavesTheOlderPackAndNothingElse) {
    const StopSignalCase& c = GetParam();
    ScratchFolder scratch;
    if (!c.caught && !clitest::offersFilesWithoutAName(scratch.path()))
        GTEST_SKIP() << "the file system of " << scratch.path()
                     << " has no files without a name (O_TMPFILE): a process killed outright "
                        "leaves its unfinished pack's temporary file there";
    fs::create_directory(scratch / "out");
    fs::create_directory(scratch / "tmp");
    testsupport::writeFile(scratch / "out" / "Big.deskthemepack", "an older pack");
    // A picture of half a gigabyte, most of it a hole in the file: quick to make, long to pack.
    const fs::path picture = scratch / "in" / "big.jpg";
    testsupport::writeFile(picture, makertest::jpegBytes(4096, 1));
    fs::resize_file(picture, 512u << 20);

    const pid_t pid = clitest::startProgram(
        "pelmora-pack", {"-o", (scratch / "out" / "Big.deskthemepack").string(), picture.string()},
        scratch.path(), {"TMPDIR=" + (scratch / "tmp").string()});
    ASSERT_GT(pid, 0);
    // Waits until the picture is being packed: well into its bytes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    long long read = 0;
    while ((read = clitest::processIoCounter(pid, "rchar:")) >= 0 && read < (16 << 20) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GE(read, 16 << 20) << "the picture was never being packed";
    ASSERT_EQ(::kill(pid, c.signalNumber), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);

    // Ended by the signal itself: a shell reports 128 + its number (130, 143, 129).
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), c.signalNumber);
    EXPECT_EQ(testsupport::readFile(scratch / "out" / "Big.deskthemepack"), "an older pack");
    EXPECT_EQ(clitest::entriesUnder(scratch / "out"),
              std::vector<std::string>{"Big.deskthemepack"});
    if (c.caught) {
        EXPECT_EQ(clitest::entriesUnder(scratch / "tmp"), std::vector<std::string>{});
        const std::string err = testsupport::readFile(scratch / ".stderr");
        EXPECT_EQ(err, "pelmora-pack: " + (scratch / "out" / "Big.deskthemepack").string() +
                           ": Process aborted by user\n");
    }
}

// Kill cannot be caught; the pack itself is not yet written then, and never under its name.
INSTANTIATE_TEST_SUITE_P(Signals, PackStopSignalTest,
                         ::testing::ValuesIn(clitest::stopSignalCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

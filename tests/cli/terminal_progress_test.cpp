// pelmora-extract in a terminal: the progress bar on standard error is drawn while a pack is
// extracted, wiped off its line before any failure line so that the line stands alone, and
// left out entirely with -q.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/cabinet_maker.h"
#include "support/files.h"
#include "support/pack_fixture.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using clitest::runExtractOnTerminal;
using testsupport::makeCabinet;
using testsupport::readFile;
using testsupport::ScratchFolder;

const std::string kWipe = "\r\x1b[K";
const std::string kFailureLine = "pelmora-extract: Pack.themepack: blocked.jpg: ";

// A pack of three pictures whose middle one cannot be written: a folder stands in its place.
// Answers the content of the other two.
std::string makePackWithABlockedMember(const ScratchFolder& scratch) {
    std::string picture;
    for (int i = 0; i < 4000; ++i) picture += "row " + std::to_string(i * 7919) + "\n";
    makeCabinet(scratch / "Pack.themepack",
                {{"a.jpg", picture}, {"blocked.jpg", "cannot land"}, {"c.png", picture}});
    fs::create_directories(scratch / "Pack" / "blocked.jpg" / "inside");
    return picture;
}

// The failure line from its start to its end.
std::string failureLine(const std::string& err) {
    const size_t start = err.find(kFailureLine);
    if (start == std::string::npos) return {};
    return err.substr(start, err.find('\n', start) + 1 - start);
}

TEST(TerminalProgress, IsDrawnAndWipedBeforeAFailureLine) {
    ScratchFolder scratch;
    const std::string picture = makePackWithABlockedMember(scratch);

    const auto result = runExtractOnTerminal({"Pack.themepack"}, scratch.path());

    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(readFile(scratch / "Pack" / "c.png"), picture);
    // Drawn in place, from the start of the line, with its label and percentage.
    EXPECT_NE(result.err.find(kWipe + "Pack.themepack ["), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("] 100%"), std::string::npos) << result.err;
    // The failure line comes on a wiped line and holds nothing of the bar.
    EXPECT_NE(result.err.find(kWipe + kFailureLine), std::string::npos) << result.err;
    const std::string line = failureLine(result.err);
    ASSERT_FALSE(line.empty()) << result.err;
    EXPECT_EQ(line.find_first_of("\r\x1b"), std::string::npos) << line;
    // Nothing of the bar is left on the terminal at the end.
    EXPECT_TRUE(result.err.ends_with(kWipe)) << result.err;
    EXPECT_EQ(result.out, "Pack.themepack: 2 members extracted into Pack, 1 failed\n");
}

TEST(TerminalProgress, QuietPrintsTheFailureLineAlone) {
    ScratchFolder scratch;
    makePackWithABlockedMember(scratch);

    const auto result = runExtractOnTerminal({"-q", "Pack.themepack"}, scratch.path());

    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.err, failureLine(result.err)) << result.err;
    EXPECT_EQ(result.err.find_first_of("\r\x1b"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
}

}  // namespace

// The cabinet test corpus through cabtool, beside cabextract as the oracle: every file ends
// cleanly within 5 seconds of processor time, and every well-formed cabinet extracts to exactly
// cabextract's tree. The tables come from the corpus list (support/corpus_files.h): listing the
// tests reads no file and runs no tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "support/cab_reader.h"
#include "support/corpus_files.h"
#include "support/files.h"
#include "support/peer_tools.h"
#include "support/process.h"
#include "support/scratch_folder.h"

using testsupport::ScratchFolder;

namespace {

using testsupport::shellQuote;
namespace fs = std::filesystem;

// Cabinets that only a searching reader finds: they sit behind other bytes, so a reader that
// takes a cabinet from its first byte (as this library and the platform's do) rightly refuses
// the file, while cabextract scans for them.
bool isEmbeddedCabinet(const std::string& file) {
    return file.find("/search_") != std::string::npos;
}

// The parts of the five-part set name each other by other file names: they are compared as a
// set below.
bool isSetPart(const std::string& file) {
    return file.find("/multi_basic_pt") != std::string::npos;
}

// Every corpus file, by name.
std::vector<std::string> corpusFiles() {
    std::vector<std::string> files;
    for (const cabtest::CorpusFile& file : cabtest::kCorpusFiles) files.push_back(file.path);
    return files;
}

// The well-formed cabinets that a reader can take on their own, by name.
std::vector<std::string> wellFormedCorpus() {
    std::vector<std::string> files;
    for (const cabtest::CorpusFile& file : cabtest::kCorpusFiles) {
        if (file.wellFormed && !isEmbeddedCabinet(file.path) && !isSetPart(file.path))
            files.push_back(file.path);
    }
    return files;
}

// The path of a corpus file; fails the test, naming the file, when it is not there.
std::string existingCorpusFile(const std::string& relative) {
    const std::string path = cabtest::corpusPath(relative);
    if (!fs::is_regular_file(path)) {
        ADD_FAILURE() << "corpus file missing: " << path;
        return {};
    }
    return path;
}

std::string testName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name;
    for (char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

std::string cabtool(const std::string& arguments) {
    return shellQuote(testsupport::builtProgram("cabtool")) + " " + arguments;
}

class CorpusRobustnessTest : public ::testing::TestWithParam<std::string> {};

// The limit is on the processor time cabtool spends, which a loaded machine does not
// stretch as it stretches the clock: the kernel stops the tool with SIGXCPU (status 152)
// once it has used it. The clock only guards against a tool that waits forever.
constexpr int kCpuSeconds = 5;
constexpr int kStatusCpuLimit = 128 + 24;

// A soft limit: the hard one would end the tool with SIGKILL, which a crash can look like.
std::string withCpuLimit(const std::string& command, int seconds = kCpuSeconds) {
    return "ulimit -c 0 && ulimit -S -t " + std::to_string(seconds) + " && " + command;
}

TEST(CorpusCpuLimitTest, StopsAToolThatKeepsTheProcessorBusy) {
    auto run = testsupport::runCaptured(withCpuLimit("exec sh -c 'while :; do :; done'", 1), 60);
    EXPECT_EQ(run.status, kStatusCpuLimit) << run.err;
}

TEST_P(CorpusRobustnessTest, TestEndsCleanlyWithinFiveSecondsOfProcessorTime) {
    const std::string path = existingCorpusFile(GetParam());
    if (path.empty()) return;
    auto run = testsupport::runCaptured(withCpuLimit(cabtool("test " + shellQuote(path))), 120);
    ASSERT_TRUE(run.status == 0 || run.status == 1)
        << "status " << run.status
        << " (152: used up its processor time; 124: waited too long; 86 or -1: sanitizer or "
           "crash)\n"
        << run.err;
    if (run.status == 1) {
        EXPECT_NE(run.err.find("FDIERROR_"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.rfind("cabtool: ", 0), 0u) << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusRobustnessTest, ::testing::ValuesIn(corpusFiles()),
                         testName);

// The list names every cabinet of the corpus folders and nothing else: a file added to the
// folders gets its tests, a file gone from them fails.
TEST(CorpusListTest, NamesEveryCabinetOfTheCorpusFolders) {
    const fs::path root = cabtest::corpusPath("");
    ASSERT_TRUE(fs::is_directory(root)) << "corpus folder missing: " << root;
    std::vector<std::string> found;
    for (const auto& file : testsupport::filesUnder(root)) {
        if (file.ends_with(".cab")) found.push_back(file);
    }
    std::vector<std::string> listed = corpusFiles();
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> unlisted, missing;
    std::set_difference(found.begin(), found.end(), listed.begin(), listed.end(),
                        std::back_inserter(unlisted));
    std::set_difference(listed.begin(), listed.end(), found.begin(), found.end(),
                        std::back_inserter(missing));
    EXPECT_EQ(unlisted, std::vector<std::string>{}) << "in the folders, not in the list";
    EXPECT_EQ(missing, std::vector<std::string>{}) << "in the list, not in the folders";
}

// Each file's mark is the oracle's verdict, taken once, when this test runs.
TEST(CorpusListTest, MarksWhatCabextractAccepts) {
    PELMORA_NEEDS_PEER_TOOLS("cabextract");
    for (const cabtest::CorpusFile& file : cabtest::kCorpusFiles) {
        const std::string path = existingCorpusFile(file.path);
        if (path.empty()) continue;
        const int status =
            testsupport::runShell("cabextract -q -t " + shellQuote(path) + " >/dev/null 2>&1");
        EXPECT_EQ(status == 0, file.wellFormed) << file.path << ": cabextract status " << status;
    }
}

class CorpusDifferentialTest : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusDifferentialTest, ExtractsWhatCabextractExtracts) {
    PELMORA_NEEDS_PEER_TOOLS("cabextract");
    const std::string path = existingCorpusFile(GetParam());
    if (path.empty()) return;
    ScratchFolder temp;
    auto peer = testsupport::runCaptured(
        "cabextract -q -d " + shellQuote((temp / "peer").string()) + " " + shellQuote(path));
    ASSERT_EQ(peer.status, 0) << "the corpus list calls it well-formed, cabextract refuses it\n"
                              << peer.err;
    auto ours = testsupport::runCaptured(
        cabtool("extract -d " + shellQuote((temp / "ours").string()) + " " + shellQuote(path)));
    ASSERT_EQ(ours.status, 0) << ours.err;
    auto expected = testsupport::readTree(temp / "peer");
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(testsupport::readTree(temp / "ours"), expected);
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusDifferentialTest, ::testing::ValuesIn(wellFormedCorpus()),
                         testName);

// The five-part set under the names its parts give each other, one of them in other letter
// case as a set copied from Windows may be.
TEST(CorpusSetTest, ExtractsTheWholeSetFromItsFirstCabinet) {
    PELMORA_NEEDS_PEER_TOOLS("cabextract");
    ScratchFolder temp;
    for (int i = 1; i <= 5; ++i) {
        std::string n = std::to_string(i);
        std::string name = "cabd_multi_basic_pt" + n + ".cab";
        testsupport::writeFile(
            temp / "set" / name,
            testsupport::readBytes(cabtest::corpusPath("cabd/multi_basic_pt" + n + ".cab")));
    }
    auto first = (temp / "set/cabd_multi_basic_pt1.cab").string();
    auto peer = testsupport::runCaptured(
        "cabextract -q -d " + shellQuote((temp / "peer").string()) + " " + shellQuote(first));
    ASSERT_EQ(peer.status, 0) << peer.err;
    fs::rename(temp / "set/cabd_multi_basic_pt3.cab", temp / "set/CABD_Multi_Basic_PT3.CAB");
    auto ours = testsupport::runCaptured(
        cabtool("extract -d " + shellQuote((temp / "ours").string()) + " " + shellQuote(first)));
    ASSERT_EQ(ours.status, 0) << ours.err;
    auto expected = testsupport::readTree(temp / "peer");
    EXPECT_EQ(expected.size(), 3u);
    EXPECT_EQ(testsupport::readTree(temp / "ours"), expected);

    // Without its third part the set fails, naming the cabinet that is missing.
    fs::remove(temp / "set/CABD_Multi_Basic_PT3.CAB");
    auto broken = testsupport::runCaptured(cabtool("test " + shellQuote(first)));
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.err.find("FDIERROR_CABINET_NOT_FOUND"), std::string::npos) << broken.err;
}

}  // namespace

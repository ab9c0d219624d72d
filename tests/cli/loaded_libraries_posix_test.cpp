// A theme pack is LZX, and zlib serves only MSZIP folders (and gzip and bzip2 files, which a
// pack never is): extracting a pack must not load zlib or bzip2, whose loading costs every
// start, nor the cabinet library, which the program carries. The dynamic loader's own account
// of the files it loads (LD_DEBUG=files) names every library a run loaded, at start or later;
// the C library, and zlib for an MSZIP pack, show that the account is read right.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <sstream>
#include <string>

#include "support/cabinet_maker.h"
#include "support/files.h"
#include "support/pack_fixture.h"
#include "support/scratch_folder.h"

namespace {

using testsupport::CabMaker;

// The file names, without their folders, of the libraries the loader reports loading: its
// lines read "PID: file=NAME [NAMESPACE];  needed by ..." or "...;  dynamically loaded by ...".
std::set<std::string> librariesLoaded(const std::string& loaderAccount) {
    std::set<std::string> names;
    std::istringstream lines(loaderAccount);
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find("file=");
        const auto end = line.find(" [", at);
        if (at == std::string::npos || end == std::string::npos) continue;
        if (line.find("needed by", end) == std::string::npos &&
            line.find("dynamically loaded by", end) == std::string::npos) {
            continue;
        }
        names.insert(std::filesystem::path(line.substr(at + 5, end - at - 5)).filename());
    }
    return names;
}

bool loads(const std::set<std::string>& libraries, const std::string& soname) {
    return libraries.count(soname) != 0;
}

struct PackCase {
    const char* label;
    CabMaker maker;
    bool loadsZlib;
};

void PrintTo(const PackCase& c, std::ostream* os) {
    *os << c.label;
}

class LoadedLibrariesTest : public ::testing::TestWithParam<PackCase> {};

TEST_P(LoadedLibrariesTest, ZlibIsLoadedForMszipFoldersAlone) {
    const auto& c = GetParam();
    testsupport::ScratchFolder scratch;
    testsupport::makeCabinet(scratch / "Pack.themepack", testsupport::themePackMembers(), c.maker);

    const auto result =
        clitest::runExtract({"-q", "Pack.themepack"}, scratch.path(), {"LD_DEBUG=files"});

    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(testsupport::filesUnder(scratch / "Pack"),
              (std::vector<std::string>{"img1.jpg", "img2.PNG"}));
    const auto libraries = librariesLoaded(result.err);
    ASSERT_TRUE(loads(libraries, "libc.so.6")) << "no loader account read:\n" << result.err;
    EXPECT_EQ(loads(libraries, "libz.so.1"), c.loadsZlib) << result.err;
    EXPECT_FALSE(loads(libraries, "libbz2.so.1.0") || loads(libraries, "libbz2.so.1"))
        << result.err;
    EXPECT_FALSE(loads(libraries, "libcabinet.so")) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Packs, LoadedLibrariesTest,
                         ::testing::Values(PackCase{"Lzx", CabMaker::CabtoolLzx, false},
                                           PackCase{"Mszip", CabMaker::CabtoolMszip, true}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace

// Outside Windows the gzip and bzip2 checks load zlib and bzip2 by their sonames when a file
// first needs them. Where the library cannot be loaded, or the library of that name lacks its
// entry points, detecting such a file raises an error that names the library; files that do
// not need it are still told apart, and the file is recognised once the library is found.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "archive/components/ab_compression_libraries.h"
#include "archive/components/ab_detect_archive_type.h"
#include "archive/core/ab_exceptions.h"
#include "support/archive_fixtures.h"
#include "support/files.h"
#include "support/scratch_folder.h"

using namespace fixtures;
using Type = TAbArchiveType;
using testsupport::u16;

namespace {

Bytes gzippedTar() {
    return gzipOf(tarWithFile("a.txt", std::string(100, 'x')));
}
Bytes bzippedTar() {
    return bzip2Of(tarWithFile("a.txt", std::string(3000, 'x')));
}

struct UnusableLibraryCase {
    const char* label;
    void (*choose)(const std::string& soname);
    const char* soname;   // what is loaded in the library's place
    Bytes (*needsIt)();   // a file whose check reads with the library
    Type withTheLibrary;  // what that file is once the library is found
    int32_t code;         // the error raised without it
    const char16_t* message;
    Bytes (*doesNotNeedIt)();  // a file of the other compression
    Type otherType;
};

void PrintTo(const UnusableLibraryCase& c, std::ostream* os) {
    *os << c.label;
}

class UnusableLibraryTest : public ::testing::TestWithParam<UnusableLibraryCase> {
protected:
    void TearDown() override {
        pelmora::SetZlibNameForTesting("");
        pelmora::SetBzip2NameForTesting("");
    }
    testsupport::ScratchFolder folder;
};

TEST_P(UnusableLibraryTest, DetectionNamesTheLibraryAndTellsOtherFilesApart) {
    const auto& c = GetParam();
    const auto needs = u16(folder.writeFile("needs", c.needsIt()));
    const auto other = u16(folder.writeFile("other", c.doesNotNeedIt()));
    const auto tar = u16(folder.writeFile("plain", tarWithFile("a.txt", "abc")));
    c.choose(c.soname);
    // Twice: a library that could not be loaded fails every check that needs it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            DetectArchiveType(needs, Type::atUnknown);
            ADD_FAILURE() << "nothing raised on attempt " << attempt;
        } catch (const EAbException& e) {
            EXPECT_EQ(e.ErrorCode, c.code);
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    EXPECT_EQ(DetectArchiveType(other, Type::atUnknown), c.otherType);
    EXPECT_EQ(DetectArchiveType(tar, Type::atUnknown), Type::atTar);

    c.choose("");
    EXPECT_EQ(DetectArchiveType(needs, Type::atUnknown), c.withTheLibrary);
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, UnusableLibraryTest,
    ::testing::Values(
        UnusableLibraryCase{"NoZlib", pelmora::SetZlibNameForTesting,
                            "libpelmora-no-such-zlib.so.1", gzippedTar, Type::atGzippedTar, 303,
                            u"Cannot load zlib (libz.so.1)", bzippedTar, Type::atBzippedTar},
        UnusableLibraryCase{"ZlibNameOnAnotherLibrary", pelmora::SetZlibNameForTesting, "libc.so.6",
                            gzippedTar, Type::atGzippedTar, 303, u"Cannot load zlib (libz.so.1)",
                            bzippedTar, Type::atBzippedTar},
        UnusableLibraryCase{"NoBzip2", pelmora::SetBzip2NameForTesting,
                            "libpelmora-no-such-bz2.so.1.0", bzippedTar, Type::atBzippedTar, 304,
                            u"Cannot load bzip2 (libbz2.so.1.0 or libbz2.so.1)", gzippedTar,
                            Type::atGzippedTar},
        UnusableLibraryCase{"Bzip2NameOnZlib", pelmora::SetBzip2NameForTesting, "libz.so.1",
                            bzippedTar, Type::atBzippedTar, 304,
                            u"Cannot load bzip2 (libbz2.so.1.0 or libbz2.so.1)", gzippedTar,
                            Type::atGzippedTar}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace

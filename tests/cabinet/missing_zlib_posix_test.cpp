// The library loads zlib at the first MSZIP folder. Where it cannot be loaded, or the library
// of that name is not zlib, MSZIP fails the way the library already fails: FDICopy fails an
// MSZIP member as damaged data and still extracts the members of the other folders, and
// FCIAddFile refuses an MSZIP member as a compressor it cannot have (FCIERR_ALLOC_FAIL), the
// context going on with the other methods. Nothing crashes, leaks or stays open.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "cabinet.h"
#include "support/cab_reader.h"
#include "support/fci_harness.h"
#include "support/files.h"
#include "support/memory_fdi.h"
#include "support/sample_bytes.h"
#include "support/scratch_folder.h"
#include "zlib_api.h"

namespace {

struct UnusableZlib {
    const char* name;
    const char* soname;  // what the library tries to load as zlib
};

const UnusableZlib kUnusable[] = {
    {"NoSuchLibrary", "libpelmora-no-such-zlib.so.1"},
    {"LibraryWithoutZlibsEntryPoints", "libc.so.6"},
};

void PrintTo(const UnusableZlib& c, std::ostream* os) {
    *os << c.name;
}

class MissingZlibTest : public ::testing::TestWithParam<UnusableZlib> {
protected:
    void SetUp() override { cabinet::setZlibSonameForTesting(GetParam().soname); }
    void TearDown() override { cabinet::setZlibSonameForTesting(nullptr); }
};

// One member per folder: mszip.txt (57 bytes), lzx.txt (187), qtm.txt (59).
std::vector<uint8_t> mixedCabinet() {
    return testsupport::readBytes(cabtest::corpusPath("cabd/mszip_lzx_qtm.cab"));
}

bool anyMemberWritten(const std::vector<cabtest::Notification>& events) {
    for (const auto& e : events) {
        if (e.type == fdintCLOSE_FILE_INFO) return true;
    }
    return false;
}

TEST_P(MissingZlibTest, FdiFailsMszipMembersAsDamagedAndExtractsTheOthers) {
    EXPECT_EQ(cabinet::zlibApi(), nullptr);
    {
        cabtest::FdiHarness h;
        h.files["a.cab"] = mixedCabinet();
        h.wanted = {"mszip.txt"};
        EXPECT_FALSE(h.copy("a.cab"));
        EXPECT_EQ(h.error().ErrorCode, FDIERROR_CORRUPT_CABINET);
        EXPECT_FALSE(anyMemberWritten(h.events)) << "an MSZIP member was reported as written";
        EXPECT_EQ(h.openFiles(), 0);

        h.wanted = {"lzx.txt", "qtm.txt"};
        ASSERT_TRUE(h.copy("a.cab")) << "error " << h.error().ErrorCode;
        EXPECT_EQ(h.outputs["lzx.txt"].size(), 187u);
        EXPECT_EQ(h.outputs["qtm.txt"].size(), 59u);
    }
    EXPECT_EQ(cabtest::FdiHarness::liveBlocks(), 0);

    // The same member once zlib can be loaded: the failure was zlib's absence alone.
    cabinet::setZlibSonameForTesting(nullptr);
    cabtest::FdiHarness h;
    h.files["a.cab"] = mixedCabinet();
    h.wanted = {"mszip.txt"};
    ASSERT_TRUE(h.copy("a.cab")) << "error " << h.error().ErrorCode;
    EXPECT_EQ(h.outputs["mszip.txt"].size(), 57u);
}

TEST_P(MissingZlibTest, FciRefusesMszipMembersAndWritesTheOthers) {
    testsupport::ScratchFolder dir;
    const std::string source = dir.file("wallpaper.txt");
    testsupport::writeFile(source, testsupport::repetitiveText(50000));
    cabtest::FciSession fci(dir.path());
    ASSERT_TRUE(fci.create()) << fci.error.ErrorCode;

    EXPECT_FALSE(fci.add(source, "deflated.txt", tcompTYPE_MSZIP));
    EXPECT_EQ(fci.error.ErrorCode, FCIERR_ALLOC_FAIL);
    EXPECT_TRUE(fci.error.ErrorPresent);
    // Refused before anything was read: the context takes the other methods.
    EXPECT_TRUE(fci.add(source, "stored.txt", tcompTYPE_NONE)) << fci.error.ErrorCode;
    EXPECT_TRUE(fci.add(source, "lzx.txt", tcompTYPE_LZX | tcompLZX_WINDOW_LO))
        << fci.error.ErrorCode;
    ASSERT_TRUE(fci.flushCabinet()) << fci.error.ErrorCode;
    EXPECT_TRUE(fci.destroy());
    EXPECT_EQ(fci.liveAllocations, 0);
    EXPECT_EQ(fci.openHandles, 0);
    EXPECT_TRUE(fci.tempFilesLeft().empty());

    ASSERT_EQ(fci.cabinetsOpened.size(), 1u);
    const auto cab = cabtest::parseCabinetFile(fci.cabinetsOpened[0]);
    ASSERT_EQ(cab.files.size(), 2u);
    EXPECT_STREQ(cab.files[0].name, "stored.txt");
    EXPECT_STREQ(cab.files[1].name, "lzx.txt");
}

INSTANTIATE_TEST_SUITE_P(Libraries, MissingZlibTest, ::testing::ValuesIn(kUnusable),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

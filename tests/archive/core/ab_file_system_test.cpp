#include "archive/core/ab_file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>

#include "archive/core/ab_exceptions.h"
#include "archive/core/ab_platform.h"
#include "archive/core/ab_utils.h"
#include "support/cabinet_maker.h"
#include "support/files.h"
#include "support/scratch_folder.h"
#include "util/errors.h"

namespace fs = std::filesystem;

using testsupport::nativeSeparators;
using testsupport::ScratchFolder;

namespace {

TEST(CreateDirectoryChainTest, MakesEveryMissingFolder) {
    ScratchFolder temp;
    fs::create_directory(temp.path() / "a");
    const std::u16string target = temp.u16(u"a/b/c");
    CreateDirectoryChain(target);
    EXPECT_TRUE(DirectoryExists(temp.u16(u"a/b")));
    EXPECT_TRUE(DirectoryExists(target));
    CreateDirectoryChain(target);  // an existing chain is left alone
    EXPECT_TRUE(DirectoryExists(target));
}

TEST(CreateDirectoryChainTest, AFileInTheWayRaisesTheSystemError) {
    ScratchFolder temp;
    temp.writeFile(u"a", "x");
    try {
        CreateDirectoryChain(temp.u16(u"a/b"));
        FAIL() << "nothing raised";
    } catch (const EInOutError& e) {
        EXPECT_NE(e.ErrorCode, 0);
    }
    EXPECT_EQ(temp.readFile(u"a"), "x");
}

TEST(CreateDirectoryChainTest, FolderThatCannotBeCreatedKeepsTheErrorNumber) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no folder permission bits that refuse the owner a new entry";
#else
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
#endif
    ScratchFolder temp;
    fs::create_directory(temp.path() / "locked");
    fs::permissions(temp.path() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    try {
        CreateDirectoryChain(temp.u16(u"locked/x/y"));
        FAIL() << "nothing raised";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, EACCES);
    }
}

#ifndef _WIN32
// Sets the process's file-creation mask for the life of the object, so that the modes of the
// files a test makes do not depend on the mask of whoever runs it.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : FOld(::umask(mask)) {}
    ~ScopedUmask() { ::umask(FOld); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t FOld;
};
#endif

TEST(QueryFileAttributesTest, FoundAndMissing) {
    ScratchFolder temp;
#ifndef _WIN32
    // The mode is made from the attributes, where only the owner's write bit counts (a mask
    // that takes it makes the file read-only): a mask that keeps it and takes the others'
    // bits changes nothing.
    ScopedUmask mask(027);
#endif
    temp.writeFile(u"f.bin", "12345");
    // A time of its own, not the machine's clock: an odd second, which DOS time cannot hold.
    fs::last_write_time(temp.path() / "f.bin",
                        std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(
                            testsupport::localTime(2021, 6, 5, 14, 30, 13))));
    fs::create_directory(temp.path() / "sub");
    TFileAttributeInfo info;
    ASSERT_TRUE(QueryFileAttributes(temp.u16(u"f.bin"), info));
    EXPECT_EQ(info.Size, 5);
    EXPECT_EQ(info.Attr & faDirectory, 0);
    EXPECT_EQ(info.Mode, 0644);
    EXPECT_EQ(info.Time, (TAbDateTime{2021, 6, 5, 14, 30, 12, 0})) << "local time, 2-second steps";
    EXPECT_EQ(QueryFileSize(temp.u16(u"f.bin")), 5);

    ASSERT_TRUE(QueryFileAttributes(temp.u16(u"sub"), info));
    EXPECT_NE(info.Attr & faDirectory, 0);
    EXPECT_EQ(info.Mode, 040755);

    EXPECT_FALSE(QueryFileAttributes(temp.u16(u"missing"), info));
    EXPECT_EQ(info.Size, -1);
    EXPECT_EQ(info.Attr, -1);
    EXPECT_EQ(info.Mode, 0);
    EXPECT_EQ(info.Time, TAbDateTime{});
    EXPECT_EQ(QueryFileSize(temp.u16(u"missing")), -1);
}

TEST(DosAttributesToUnixModeTest, ReadOnlyAndFolderBits) {
    EXPECT_EQ(DosAttributesToUnixMode(0), 0644);
    EXPECT_EQ(DosAttributesToUnixMode(faReadOnly), 0444);
    EXPECT_EQ(DosAttributesToUnixMode(faDirectory), 040755);
    EXPECT_EQ(DosAttributesToUnixMode(faDirectory | faReadOnly), 040555);
}

class FindMatchingFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        temp.writeFile(u"a.txt", "a");
        temp.writeFile(u"b.TXT", "b");
        temp.writeFile(u"c.jpg", "c");
        temp.writeFile(u"sub/d.txt", "d");
        temp.writeFile(u"sub/deeper/e.txt", "e");
    }
    std::vector<std::u16string> find(std::u16string_view mask, int32_t attr, bool recurse,
                                     std::u16string_view root = {}) {
        std::vector<std::u16string> list;
        FindMatchingFilesList(mask, attr, list, recurse, root);
        std::sort(list.begin(), list.end());
        return list;
    }
    ScratchFolder temp;
};

TEST_F(FindMatchingFilesTest, RelativeMaskUnderTheSearchRoot) {
    EXPECT_EQ(find(u"*.txt", 0, false, temp.u16()),
              (std::vector<std::u16string>{u"a.txt", u"b.TXT"}));
    EXPECT_EQ(find(u"*.txt", 0, true, temp.u16()),
              (std::vector<std::u16string>{u"a.txt", u"b.TXT", nativeSeparators(u"sub/d.txt"),
                                           nativeSeparators(u"sub/deeper/e.txt")}));
    EXPECT_EQ(find(nativeSeparators(u"sub/*.txt"), 0, false, temp.u16()),
              (std::vector<std::u16string>{nativeSeparators(u"sub/d.txt")}));
}

TEST_F(FindMatchingFilesTest, FullMaskListAndFolders) {
    const std::u16string base = temp.u16() + nativeSeparators(u"/");
    EXPECT_EQ(find(base + u"*.jpg; " + base + u"a.*", 0, false),
              (std::vector<std::u16string>{base + u"a.txt", base + u"c.jpg"}));
    EXPECT_EQ(find(base + u"s*", 0, false), std::vector<std::u16string>{});
    EXPECT_EQ(find(base + u"s*", faDirectory, false),
              (std::vector<std::u16string>{base + nativeSeparators(u"sub/")}));
}

TEST(ShortFormPathTest, ExistingPathAndMissingParts) {
    ScratchFolder temp;
    temp.writeFile(u"x/f.txt", "f");
    // Windows gives long names (the temporary folder's) their 8.3 short names; 8.3 names
    // stay, and the short path names the same file.
    const std::u16string shortForm = ShortFormPath(temp.u16(u"x/f.txt"));
    EXPECT_TRUE(fs::equivalent(fs::path(shortForm), temp.path() / "x" / "f.txt"));
#ifdef _WIN32
    EXPECT_TRUE(shortForm.ends_with(u"\\x\\f.txt")) << fs::path(shortForm).string();
    EXPECT_LT(shortForm.size(), temp.u16(u"x/f.txt").size());
#else
    EXPECT_EQ(shortForm, temp.u16(u"x/f.txt"));
#endif
    EXPECT_THROW(ShortFormPath(temp.u16(u"x/missing.txt")), EAbFileNotFound);
    try {
        ShortFormPath(temp.u16(u"nofolder/f.txt"));
        FAIL() << "nothing raised";
    } catch (const EAbFileNotFound&) {
        FAIL() << "a missing folder is not a missing file";
    } catch (const EAbException& e) {
        EXPECT_EQ(e.Message(), u"Path not found");
        EXPECT_EQ(e.ErrorCode, 0);
    }
}

TEST(ProgramFilePathTest, NamesTheRunningTestProgram) {
    const std::u16string path = platform::programFilePath();
    EXPECT_TRUE(FileExists(path));
#ifdef _WIN32
    EXPECT_EQ(NamePart(path, NativePathStyle), u"archive_core_tests.exe");
#else
    EXPECT_EQ(NamePart(path, NativePathStyle), u"archive_core_tests");
#endif
}

}  // namespace

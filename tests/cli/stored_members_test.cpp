// pelmora-extract on packs written here byte by byte, so that each member's stored date, name
// bytes and attributes are what the test says: the listing's date column, names beyond ASCII
// (UTF-8 with the cabinet's UTF-8 flag, or Windows-1252 without it) to the name on disk, and
// each kind of member failure with its reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/cabinet_image.h"
#include "support/files.h"
#include "support/pack_fixture.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using cabinet::testing::StoredMember;
using clitest::runExtract;
using testsupport::filesUnder;
using testsupport::readFile;
using testsupport::ScratchFolder;

constexpr uint16_t kArchive = 0x20;
constexpr uint16_t kNameIsUtf8 = 0x80;

void writePack(const fs::path& pack, const std::vector<StoredMember>& members) {
    const std::vector<uint8_t> bytes = cabinet::testing::storedCabinetImage(members);
    testsupport::writeFile(pack, std::string(bytes.begin(), bytes.end()));
}

TEST(StoredMembers, ListingShowsSizeDateAndTimeOfEachMember) {
    ScratchFolder scratch;
    // DOS dates and times: year from 1980 in 7 bits, month, day; hours, minutes, seconds / 2.
    writePack(
        scratch / "Pack.themepack",
        {{"img1.jpg", "first picture", (39 << 9) | (11 << 5) | 23, (17 << 11) | (42 << 5) | 29},
         {"old.png", "x", (0 << 9) | (1 << 5) | 1, 0},
         {"last.jpg", std::string(1234, 'z'), (127 << 9) | (12 << 5) | 31,
          (23 << 11) | (59 << 5) | 29}});

    const auto result = runExtract({"-l", "Pack.themepack"}, scratch.path());

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              "Pack.themepack: Pack\n"
              "        13  2019-11-23 17:42:58  img1.jpg\n"
              "         1  1980-01-01 00:00:00  old.png\n"
              "      1234  2107-12-31 23:59:58  last.jpg\n");
    EXPECT_FALSE(fs::exists(scratch / "Pack"));
}

struct NameCase {
    const char* label;
    std::string storedBytes;
    uint16_t attributes;
    std::string nameOnDisk;  // UTF-8
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.label;
}

class NonAsciiName : public ::testing::TestWithParam<NameCase> {};

TEST_P(NonAsciiName, LandsUnderItsOwnName) {
    const NameCase& c = GetParam();
    ScratchFolder scratch;
    writePack(scratch / "Pack.themepack",
              {{"DesktopBackground\\" + c.storedBytes, "picture", 0x5A21, 0x6000, c.attributes}});

    const auto result = runExtract({"Pack.themepack"}, scratch.path());

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(filesUnder(scratch / "Pack"), std::vector<std::string>{c.nameOnDisk});
    EXPECT_EQ(readFile(scratch / "Pack" / c.nameOnDisk), "picture");
    // The listing names it the same way.
    const auto listing = runExtract({"-l", "Pack.themepack"}, scratch.path());
    EXPECT_NE(listing.out.find("  DesktopBackground\\" + c.nameOnDisk + "\n"), std::string::npos)
        << listing.out;
}

INSTANTIATE_TEST_SUITE_P(
    Names, NonAsciiName,
    ::testing::Values(
        NameCase{"Utf8", "caf\xC3\xA9 \xD0\xBE\xD1\x81\xD0\xB5\xD0\xBD\xD1\x8C.jpg",
                 kArchive | kNameIsUtf8,
                 "caf\xC3\xA9 \xD0\xBE\xD1\x81\xD0\xB5\xD0\xBD\xD1\x8C.jpg"},
        // Four UTF-8 bytes, a surrogate pair in UTF-16 on the way.
        NameCase{"Utf8BeyondTheBasicPlane", "\xF0\x9F\x8D\x81.jpg", kArchive | kNameIsUtf8,
                 "\xF0\x9F\x8D\x81.jpg"},
        NameCase{"Windows1252", "caf\xE9.jpg", kArchive, "caf\xC3\xA9.jpg"},
        // Code points where Windows-1252 differs from Latin-1: the euro sign and curly quotes.
        NameCase{"Windows1252BeyondLatin1", "\x80 \x93q\x94.jpg", kArchive,
                 "\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D.jpg"}),
    [](const auto& info) { return std::string(info.param.label); });

struct FailureCase {
    const char* label;
    std::vector<std::string> options;
    std::string storedName;
    void (*prepare)(const fs::path& target);  // the pack's folder, before the run
    std::string reason;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.label;
}

class MemberFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(MemberFailure, IsReportedWithItsReasonAndTheOtherMemberLands) {
    const FailureCase& c = GetParam();
    ScratchFolder scratch;
    writePack(scratch / "Pack.themepack", {{c.storedName, "refused"}, {"ok.png", "lands"}});
    fs::create_directories(scratch / "Pack");
    c.prepare(scratch / "Pack");
    std::vector<std::string> args = c.options;
    args.push_back("Pack.themepack");

    const auto result = runExtract(args, scratch.path());

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "pelmora-extract: Pack.themepack: " + c.storedName + ": " + c.reason + "\n");
    EXPECT_EQ(result.out, "Pack.themepack: 1 member extracted into Pack, 1 failed\n");
    EXPECT_EQ(readFile(scratch / "Pack" / "ok.png"), "lands");
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, MemberFailure,
    ::testing::Values(FailureCase{"FolderInTheWay",
                                  {},
                                  "Walls\\blocked.jpg",
                                  [](const fs::path& target) {
                                      fs::create_directories(target / "blocked.jpg" / "x");
                                  },
                                  "Cannot create file \"Pack/blocked.jpg\". Is a directory"},
                      FailureCase{"ParentFolder",
                                  {"-a", "-p"},
                                  "..\\evil.jpg",
                                  [](const fs::path&) {},
                                  "Stored name leads outside the base directory"},
                      FailureCase{"Rooted",
                                  {"-a", "-p"},
                                  "\\rooted.jpg",
                                  [](const fs::path&) {},
                                  "Stored name leads outside the base directory"},
                      FailureCase{"Drive",
                                  {"-a", "-p"},
                                  "C:\\drive.jpg",
                                  [](const fs::path&) {},
                                  "Stored name leads outside the base directory"},
                      FailureCase{"LinkedFolder",
                                  {"-p"},
                                  "Walls\\linked.jpg",
                                  [](const fs::path& target) {
                                      fs::create_directory_symlink(target.parent_path(),
                                                                   target / "Walls");
                                  },
                                  "Stored name passes through a symbolic link"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace

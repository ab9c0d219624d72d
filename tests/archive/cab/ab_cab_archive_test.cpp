#include "archive/cab/ab_cab_archive.h"

#ifndef _WIN32
#include <sys/stat.h>  // mkfifo
#endif
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "../../cabinet/support/cabinet_image.h"
#include "../../cabinet/support/cabinet_library.h"
#include "archive/cab/ab_code_page.h"
#include "archive/core/ab_exceptions.h"
#include "support/cabinet_maker.h"
#include "support/file_state.h"
#include "support/file_table_order.h"
#include "support/files.h"
#include "support/peer_tools.h"
#include "support/process.h"
#include "support/scratch_folder.h"
#include "util/errors.h"
#include "util/utf16_text.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

struct Failure {
    std::u16string name;
    TAbProcessType process;
    TAbErrorClass errorClass;
    int32_t errorCode;
    std::u16string message;  // as a user reads it
};

// An archive with its reports recorded. The records come first: the archive still reports
// while it is destroyed.
struct OpenCabinet {
    std::vector<int> progress;
    std::vector<Failure> failures;
    explicit OpenCabinet(const fs::path& cabinet, uint16_t mode = 0) : archive(u16(cabinet), mode) {
        archive.SetOnArchiveProgress(
            [this](TAbArchive&, uint8_t p, bool&) { progress.push_back(p); });
        archive.SetOnProcessItemFailure([this](TAbArchive&, TAbArchiveItem* item,
                                               TAbProcessType type, TAbErrorClass cls,
                                               int32_t code) {
            failures.push_back({item->FileName(), type, cls, code,
                                ItemFailureMessage(cls, code, std::current_exception())});
        });
    }
    TAbCabArchive archive;
};

std::size_t entriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

class CabArchiveByMakerTest : public ::testing::TestWithParam<CabMaker> {
protected:
    void SetUp() override {
        PELMORA_NEEDS_PEER_TOOLS(peerToolOf(GetParam()));
        pack = makeCabinet(folder.path() / "Autumn.themepack", themePackMembers(), GetParam());
    }
    ScratchFolder folder;
    fs::path pack;
};

TEST_P(CabArchiveByMakerTest, ListsMembersAndCabinetFacts) {
    ASSERT_FALSE(pack.empty());
    OpenCabinet open(pack);
    open.archive.Load();
    auto expected = themePackMembers();
    ASSERT_EQ(open.archive.Count(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        TAbCabItem* item = open.archive[i];
        SCOPED_TRACE(expected[i].storedName);
        EXPECT_EQ(item->RawFileName(), expected[i].storedName);
        EXPECT_EQ(item->FileName(), pelmora::codepage::narrowToUtf16(expected[i].storedName));
        EXPECT_EQ(item->UncompressedSize(), static_cast<int64_t>(expected[i].content.size()));
        EXPECT_FALSE(item->PartialFile());
        EXPECT_FALSE(item->IsDirectory());
        EXPECT_EQ(item->CompressedSize(), 0);
        const std::tm t = localCalendar(*expected[i].modified);
        EXPECT_EQ(item->LastModFileDate(),
                  ((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
        EXPECT_EQ(item->LastModFileTime(), (t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
    }
    EXPECT_EQ(open.archive.CabSize(), static_cast<int32_t>(fs::file_size(pack)));
    EXPECT_EQ(open.archive.FolderCount(), 1);
    EXPECT_EQ(open.archive.CurrentCab(), 0);
    EXPECT_FALSE(open.archive.HasNext());
    EXPECT_FALSE(open.archive.HasPrev());
    EXPECT_EQ(open.progress, std::vector<int>{100});
}

TEST_P(CabArchiveByMakerTest, ExtractsAMemberToAFileWithItsTime) {
    ASSERT_FALSE(pack.empty());
    fs::path out = folder / "out";
    fs::create_directory(out);
    OpenCabinet open(pack);
    open.archive.Load();
    open.archive.SetBaseDirectory(u16(out));
    open.archive.ExtractAt(1, u"");
    auto expected = themePackMembers()[1];
    EXPECT_EQ(readBytes(out / "img2.PNG"),
              std::vector<uint8_t>(expected.content.begin(), expected.content.end()));
    EXPECT_EQ(modifiedUnixSeconds(out / "img2.PNG"), *expected.modified);
    EXPECT_TRUE(open.failures.empty());
    EXPECT_EQ(entriesIn(out), 1u);
}

TEST_P(CabArchiveByMakerTest, ExtractsIntoAStreamAtItsPosition) {
    ASSERT_FALSE(pack.empty());
    OpenCabinet open(pack);
    open.archive.Load();
    TMemoryStream stream;
    stream.WriteBuffer("head:", 5);
    open.archive.ExtractToStream(u"Autumn.theme", stream);
    std::string theme = themePackMembers()[2].content;
    EXPECT_EQ(stream.Position(), static_cast<int64_t>(5 + theme.size()));
    EXPECT_EQ(std::string(stream.Bytes().begin(), stream.Bytes().end()), "head:" + theme);
}

INSTANTIATE_TEST_SUITE_P(Makers, CabArchiveByMakerTest,
                         ::testing::Values(CabMaker::GcabStored, CabMaker::GcabMszip,
                                           CabMaker::CabtoolLzx),
                         [](const auto& info) { return std::string(makerName(info.param)); });

class CabArchiveTest : public ::testing::Test {
protected:
    ScratchFolder folder;
    fs::path out = [this] {
        fs::create_directory(folder / "out");
        return folder / "out";
    }();
};

TEST_F(CabArchiveTest, NonAsciiNamesDecodeByTheUtf8Flag) {
    PELMORA_NEEDS_PEER_TOOLS(peerToolOf(CabMaker::GcabStored));
    // gcab stores a non-ASCII name as UTF-8 and sets the flag; the same bytes without the flag
    // are read in the narrow code page.
    fs::path cabinet = makeCabinet(folder.path() / "names.cab",
                                   {{"Caf\xC3\xA9.jpg", "x", localTime(2020, 1, 1, 0, 0, 0)}},
                                   CabMaker::GcabStored);
    ASSERT_FALSE(cabinet.empty());
    std::vector<uint8_t> bytes = readBytes(cabinet);
    std::size_t at = attributeOffset(bytes, "Caf\xC3\xA9.jpg");
    ASSERT_NE(at, std::string::npos);
    ASSERT_NE(bytes[at] & 0x80, 0);
    {
        OpenCabinet open(cabinet);
        open.archive.Load();
        EXPECT_EQ(open.archive[0]->FileName(), u"Caf\u00E9.jpg");
        EXPECT_EQ(open.archive[0]->RawFileName(), "Caf\xC3\xA9.jpg");
        EXPECT_EQ(open.archive[0]->ExternalFileAttributes() & 0x80, 0x80u);
    }
    bytes[at] &= static_cast<uint8_t>(~0x80);
    writeFile(cabinet, bytes);
    OpenCabinet open(cabinet);
    open.archive.Load();
    EXPECT_EQ(open.archive[0]->FileName(), u"Caf\u00C3\u00A9.jpg");
    // Extraction matches the stored bytes, however they were decoded.
    open.archive.SetBaseDirectory(u16(out));
    open.archive.ExtractFiles(u"*.jpg");
    EXPECT_TRUE(fs::exists(out / utf8Path("Caf\xC3\x83\xC2\xA9.jpg")));
    EXPECT_TRUE(open.failures.empty());
}

TEST_F(CabArchiveTest, ReadOnlyMemberYieldsAReadOnlyFileThatASecondRunReplaces) {
    PELMORA_NEEDS_PEER_TOOLS(peerToolOf(CabMaker::GcabMszip));
    fs::path cabinet =
        makeCabinet(folder.path() / "ro.cab",
                    {{"locked.jpg", "data", localTime(2020, 1, 1, 0, 0, 0)}}, CabMaker::GcabMszip);
    ASSERT_FALSE(cabinet.empty());
    std::vector<uint8_t> bytes = readBytes(cabinet);
    std::size_t at = attributeOffset(bytes, "locked.jpg");
    bytes[at] |= 0x01;
    writeFile(cabinet, bytes);
    OpenCabinet open(cabinet);
    open.archive.Load();
    open.archive.SetBaseDirectory(u16(out));
    open.archive.ExtractFiles(u"*.jpg");
    ASSERT_TRUE(fs::exists(out / "locked.jpg"));
    EXPECT_FALSE(isWritable(out / "locked.jpg"));
    EXPECT_TRUE(open.failures.empty());

    // Files of the same name are replaced, read-only ones included.
    fs::permissions(out / "locked.jpg", fs::perms::owner_write, fs::perm_options::add);
    writeFile(out / "locked.jpg", std::string("stale content"));
    fs::permissions(out / "locked.jpg", fs::perms::owner_write, fs::perm_options::remove);
    open.archive.ExtractFiles(u"*.jpg");
    EXPECT_TRUE(open.failures.empty());
    EXPECT_EQ(readBytes(out / "locked.jpg"), (std::vector<uint8_t>{'d', 'a', 't', 'a'}));
    EXPECT_FALSE(isWritable(out / "locked.jpg"));
    EXPECT_EQ(entriesIn(out), 1u);
}

// A thread hands its last pack's decompression context to its next pack, but never to the
// same cabinet again: a pack rewritten in place with the same name, size and directory (a
// picture swapped for another of its size) must give its new bytes, not those decoded or read
// ahead for the old ones.
TEST_F(CabArchiveTest, APackRewrittenInPlaceGivesItsNewBytesToTheNextArchive) {
    const std::time_t when = localTime(2021, 3, 4, 5, 6, 8);
    const fs::path cabinet = folder.path() / "Same.themepack";
    const fs::path other = folder.path() / "Other.themepack";
    auto extracted = [&] {
        OpenCabinet open(cabinet);
        open.archive.Load();
        open.archive.SetBaseDirectory(u16(out));
        open.archive.ExtractFiles(u"*.jpg");
        EXPECT_TRUE(open.failures.empty());
        return readBytes(out / "pic.jpg");
    };
    makeCabinet(cabinet, {{"pic.jpg", std::string(3000, 'a'), when}}, CabMaker::GcabStored);
    ASSERT_EQ(extracted(), std::vector<uint8_t>(3000, 'a'));

    // The same pack with other picture bytes, written over the first in place. A maker may
    // give each cabinet a set number of its own: the first's is kept, so that the two differ
    // in their data alone.
    const std::vector<uint8_t> first = readBytes(cabinet);
    makeCabinet(other, {{"pic.jpg", std::string(3000, 'b'), when}}, CabMaker::GcabStored);
    std::vector<uint8_t> second = readBytes(other);
    ASSERT_EQ(first.size(), second.size());
    constexpr size_t kSetId = 32;
    std::copy_n(first.begin() + kSetId, 2, second.begin() + kSetId);
    const auto differ = std::mismatch(first.begin(), first.end(), second.begin()).first;
    ASSERT_GT(differ - first.begin(), static_cast<std::ptrdiff_t>(second.size()) - 3000 - 8);
    {
        std::fstream overwrite(cabinet, std::ios::binary | std::ios::in | std::ios::out);
        overwrite.write(reinterpret_cast<const char*>(second.data()),
                        static_cast<std::streamsize>(second.size()));
        ASSERT_TRUE(overwrite.good());
    }

    EXPECT_EQ(extracted(), std::vector<uint8_t>(3000, 'b'));
}

TEST_F(CabArchiveTest, DamagedMemberLeavesTheOlderFileAndNoPartialOne) {
    PELMORA_NEEDS_PEER_TOOLS(peerToolOf(CabMaker::GcabMszip));
    std::string big(200000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 31 + i / 7) % 256);
    fs::path cabinet =
        makeCabinet(folder.path() / "bad.cab", {{"pic.jpg", big, localTime(2020, 1, 1, 0, 0, 0)}},
                    CabMaker::GcabMszip);
    ASSERT_FALSE(cabinet.empty());
    std::vector<uint8_t> bytes = readBytes(cabinet);
    // A quarter of the file from its middle: well past the header and file table whatever
    // size the maker compressed to, inside the member's data.
    for (std::size_t i = bytes.size() / 2; i < bytes.size() * 3 / 4; ++i) bytes[i] ^= 0xA5;
    writeFile(cabinet, bytes);
    writeFile(out / "pic.jpg", std::string("the older picture"));

    OpenCabinet open(cabinet);
    open.archive.Load();
    open.archive.SetBaseDirectory(u16(out));
    open.archive.ExtractFiles(u"*.jpg");
    ASSERT_EQ(open.failures.size(), 1u);
    EXPECT_EQ(open.failures[0].errorClass, ecCabError);
    EXPECT_NE(open.failures[0].errorCode, 0);
    EXPECT_EQ(readBytes(out / "pic.jpg").size(), 17u);
    EXPECT_EQ(entriesIn(out), 1u);
}

struct LoadFailureCase {
    const char* label;
    std::function<fs::path(const fs::path&)> prepare;
    std::u16string message;
    std::vector<int> progress;
};

class CabArchiveLoadFailureTest : public ::testing::TestWithParam<LoadFailureCase> {};

TEST_P(CabArchiveLoadFailureTest, RaisesAndReports) {
    ScratchFolder folder;
    const auto& c = GetParam();
    OpenCabinet open(c.prepare(folder.path()));
    try {
        open.archive.Load();
        FAIL() << "loaded";
    } catch (const EGeneralError& e) {
        EXPECT_EQ(e.Message().substr(0, c.message.size()), c.message);
    }
    EXPECT_EQ(open.progress, c.progress);
    EXPECT_EQ(open.archive.Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CabArchiveLoadFailureTest,
    ::testing::Values(LoadFailureCase{"MissingFile",
                                      [](const fs::path& f) { return f / "gone.cab"; },
                                      u"Cannot open file",
                                      {}},
                      LoadFailureCase{"NotACabinet",
                                      [](const fs::path& f) {
                                          writeFile(f / "x.cab", std::string(100, 'x'));
                                          return f / "x.cab";
                                      },
                                      u"Invalid file - not a cabinet file",
                                      {0}},
                      LoadFailureCase{"EmptyFile",
                                      [](const fs::path& f) {
                                          writeFile(f / "x.cab", std::string());
                                          return f / "x.cab";
                                      },
                                      u"Invalid file - not a cabinet file",
                                      {0}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(CabArchiveCreateTest, ModeSelectsReadingOrWriting) {
    EXPECT_EQ(TAbCabArchive(u"/tmp/a.cab", 0).Mode(), 0);
    EXPECT_EQ(TAbCabArchive(u"/tmp/a.cab", 1).Mode(), 1);
    EXPECT_EQ(TAbCabArchive(u"/tmp/a.cab", 2).Mode(), 0);
    EXPECT_EQ(TAbCabArchive(u"/tmp/a.cab", 0xFF00).Mode(), 1);
}

TEST(CabArchiveCreateTest, CannotBeMadeFromAStream) {
    TMemoryStream stream;
    try {
        TAbCabArchive::CreateFromStream(&stream, u"x.cab");
        FAIL() << "a cabinet archive was made from a stream";
    } catch (const EAbCabException& e) {
        EXPECT_EQ(e.Message(), u"TAbCabArchive does not support CreateFromStream");
        EXPECT_EQ(e.ErrorCode, 0);
    }
}

}  // namespace

// Stored folders that Windows takes for devices: with stored folders kept, each refuses its own
// member there, and the rest of the pack comes out, with no folder left for the refused ones.
// Elsewhere they are ordinary names. Both cabinet libraries list the members alike.
TEST_F(CabArchiveTest, DeviceNamedStoredFoldersRefuseTheirMemberAlone) {
    const std::vector<std::string> devices = {"CON\\a.jpg", "aux\\b.jpg", "COM1.dir\\c.jpg",
                                              "LPT1\\d.jpg", "NUL\\e.jpg"};
    std::vector<cabinet::testing::StoredMember> members;
    for (const std::string& name : devices) members.push_back({name, "device " + name});
    members.push_back({"ok\\f.jpg", "lands"});
    writeFile(folder / "devices.cab", cabinet::testing::storedCabinetImage(members));

    OpenCabinet open(folder / "devices.cab");
    open.archive.Load();
    open.archive.SetExtractOptions({eoCreateDirs, eoRestorePath});
    open.archive.SetBaseDirectory(u16(out));
    open.archive.ExtractFiles(u"*.jpg");

    EXPECT_EQ(readFile(out / "ok" / "f.jpg"), "lands");
#ifdef _WIN32
    std::vector<std::u16string> refused;
    for (const Failure& failure : open.failures) {
        refused.push_back(failure.name);
        EXPECT_EQ(failure.message, u"Stored name leads outside the base directory");
    }
    EXPECT_EQ(refused,
              (std::vector<std::u16string>{u"CON\\a.jpg", u"aux\\b.jpg", u"COM1.dir\\c.jpg",
                                           u"LPT1\\d.jpg", u"NUL\\e.jpg"}));
    EXPECT_EQ(filesUnder(out), std::vector<std::string>{"ok/f.jpg"});
    EXPECT_EQ(entriesIn(out), 1u);  // no folder for a refused member
#else
    EXPECT_TRUE(open.failures.empty());
    EXPECT_EQ(filesUnder(out).size(), devices.size() + 1);
    EXPECT_EQ(readFile(out / "COM1.dir" / "c.jpg"), "device COM1.dir\\c.jpg");
#endif
}

namespace {

// A set of three cabinets written by cabtool, the big member running through all of them;
// the later cabinets renamed in other letter cases, as sets copied from Windows often are.
class CabinetSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        big.resize(300000);
        for (std::size_t i = 0; i < big.size(); ++i)
            big[i] = static_cast<char>((i * 2654435761u) >> 13);
        writeFile(folder / "a.jpg", std::string("small"));
        writeFile(folder / "big.jpg", big);
        ASSERT_EQ(runCabtool(folder.path(), "create -z none -s 120k pack.cab a.jpg big.jpg"), 0);
        fs::remove(folder / "a.jpg");
        fs::remove(folder / "big.jpg");
        fs::rename(folder / "pack.c01", folder / "PACK.C01");
        fs::rename(folder / "pack.c02", folder / "Pack.C02");
    }
    ScratchFolder folder;
    std::string big;
};

TEST_F(CabinetSetTest, NextCabinetsAreFoundWhateverTheirLetterCase) {
    OpenCabinet open(folder / "pack.cab");
    open.archive.Load();
    ASSERT_EQ(open.archive.Count(), 2);
    fs::create_directory(folder / "out");
    open.archive.SetBaseDirectory(u16(folder / "out"));
    open.archive.ExtractFiles(u"big.jpg");
    EXPECT_TRUE(open.failures.empty());
    EXPECT_EQ(readBytes(folder / "out" / "big.jpg"), std::vector<uint8_t>(big.begin(), big.end()));
}

// Each cabinet tells its place in the set: its number, and whether a previous and a next
// cabinet belong to it.
struct SetPlaceCase {
    const char* cabinet;
    uint16_t number;
    bool hasPrev;
    bool hasNext;
    // Where Wine's cabinet.dll departs from Microsoft's description of FDIIsCabinet's record.
    const char* wineDeparts;
};

const char* const kWineHasNoNext =
    "Wine's FDIIsCabinet leaves hasnext false even when a next cabinet follows; Microsoft's "
    "FDICABINETINFO sets it then";

class CabinetSetPlaceTest : public CabinetSetTest,
                            public ::testing::WithParamInterface<SetPlaceCase> {};

TEST_P(CabinetSetPlaceTest, CabinetFactsTellItsPlaceInTheSet) {
    const SetPlaceCase& c = GetParam();
    if (c.wineDeparts && bindsWineCabinetLibrary()) GTEST_SKIP() << c.wineDeparts;
    OpenCabinet open(folder / c.cabinet);
    open.archive.Load();
    EXPECT_EQ(open.archive.CurrentCab(), c.number);
    EXPECT_EQ(open.archive.HasPrev(), c.hasPrev);
    EXPECT_EQ(open.archive.HasNext(), c.hasNext);
}

INSTANTIATE_TEST_SUITE_P(Sets, CabinetSetPlaceTest,
                         ::testing::Values(SetPlaceCase{"pack.cab", 0, false, true, kWineHasNoNext},
                                           SetPlaceCase{"PACK.C01", 1, true, true, kWineHasNoNext},
                                           SetPlaceCase{"Pack.C02", 2, true, false, nullptr}),
                         [](const auto& info) {
                             std::string name = info.param.cabinet;
                             name[name.find('.')] = '_';
                             return name;
                         });

TEST_F(CabinetSetTest, ALaterCabinetListsTheContinuedMemberAsPartial) {
    OpenCabinet open(folder / "PACK.C01");
    open.archive.Load();
    ASSERT_GE(open.archive.Count(), 1);
    EXPECT_TRUE(open.archive[0]->PartialFile());
    EXPECT_EQ(open.archive[0]->FileName(), u"big.jpg");
    EXPECT_EQ(open.archive.CurrentCab(), 1);
    EXPECT_TRUE(open.archive.HasPrev());
    // A partial member is never offered for copying: nothing is written, nothing fails.
    fs::create_directory(folder / "out");
    open.archive.SetBaseDirectory(u16(folder / "out"));
    open.archive.ExtractAt(0, u"");
    EXPECT_TRUE(open.failures.empty());
    EXPECT_FALSE(fs::exists(folder / "out" / "big.jpg"));
}

}  // namespace

namespace {

struct WriteCase {
    const char* label;
    TAbCabCompressionType compression;
};

class CabWriterTest : public ::testing::TestWithParam<WriteCase> {
protected:
    ScratchFolder folder;
};

// A cabinet built by the archive's writing side reads back, by the peer tool and by us.
TEST_P(CabWriterTest, BuildsACabinetThatReadsBack) {
    fs::create_directory(folder / "src");
    std::string picture(40000, '\0');
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>(i % 97);
    writeFile(folder / "src" / "img1.jpg", picture);
    // Named in UTF-8 whatever the system's narrow code page is.
    writeFile(folder.path() / "src" / fs::path(u8"Caf\u00E9.png"), std::string("png bytes"));
    fs::path cabinet = folder / "new.cab";
    {
        OpenCabinet open(cabinet, 0xFF00);
        open.archive.SetCompressionType(GetParam().compression);
        open.archive.SetStoreOptions({soStripPath});
        open.archive.Load();
        open.archive.SetBaseDirectory(u16(folder / "src"));
        open.archive.AddFiles(u"*.*", 0);
        EXPECT_EQ(open.archive.Count(), 2);
        EXPECT_TRUE(open.failures.empty());
        // Adding a name that is already there is reported, not raised.
        open.archive.Add(open.archive.NewItem(u"img1.jpg"));
        ASSERT_EQ(open.failures.size(), 1u);
        EXPECT_EQ(open.failures[0].errorClass, ecCorvana);
        EXPECT_EQ(open.failures[0].errorCode, 7);
    }  // closing the archive finishes the cabinet
    ASSERT_TRUE(fs::exists(cabinet));
#ifndef _WIN32
    // On Windows the peer tool is missing; there the reading back below goes through the
    // platform's cabinet.dll, a reader we did not write, in one of the two runs.
    PELMORA_NEEDS_PEER_TOOLS("cabextract");
    ASSERT_EQ(runShell("cabextract -q -d '" + (folder / "peer").string() + "' '" +
                       cabinet.string() + "' >/dev/null"),
              0);
    EXPECT_EQ(readBytes(folder / "peer" / "img1.jpg"), readBytes(folder / "src" / "img1.jpg"));
#endif

    OpenCabinet back(cabinet);
    back.archive.Load();
    // Each file once, by name; only the name with a character beyond ASCII carries the UTF-8
    // flag.
    std::map<std::u16string, bool> utf8Flags;
    for (int32_t i = 0; i < back.archive.Count(); ++i) {
        const TAbCabItem* item = back.archive[i];
        EXPECT_TRUE(
            utf8Flags.emplace(item->FileName(), item->ExternalFileAttributes() & 0x80).second)
            << "stored twice: " << utf16ToUtf8(item->FileName());
    }
    EXPECT_EQ(utf8Flags,
              (std::map<std::u16string, bool>{{u"Caf\u00E9.png", true}, {u"img1.jpg", false}}));
    fs::create_directory(folder / "back");
    back.archive.SetBaseDirectory(u16(folder / "back"));
    back.archive.ExtractFiles(u"img1.jpg");
    EXPECT_TRUE(back.failures.empty());
    EXPECT_EQ(readFile(folder / "back" / "img1.jpg"), readFile(folder / "src" / "img1.jpg"));
}

INSTANTIATE_TEST_SUITE_P(Compression, CabWriterTest,
                         ::testing::Values(WriteCase{"Stored", ctNone}, WriteCase{"Mszip", ctMSZIP},
                                           WriteCase{"Lzx", ctLZX}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(CabWriterModeTest, AddingToAnArchiveOpenedForReadingIsReported) {
    PELMORA_NEEDS_PEER_TOOLS(peerToolOf(CabMaker::GcabStored));
    ScratchFolder folder;
    fs::path pack = makeCabinet(folder.path() / "p.cab", themePackMembers(), CabMaker::GcabStored);
    writeFile(folder / "extra.jpg", std::string("x"));
    OpenCabinet open(pack);
    open.archive.Load();
    open.archive.Add(open.archive.NewItem(u16(folder / "extra.jpg")));
    ASSERT_EQ(open.failures.size(), 1u);
    EXPECT_EQ(open.failures[0].errorClass, ecCabError);
    EXPECT_EQ(open.archive.Count(), 3);
}

// The folder's compression word and each member's attribute word, as the cabinet holds them.
struct WrittenLayout {
    uint16_t compression = 0;
    std::map<std::string, uint16_t> attributes;
};

WrittenLayout layoutOf(const fs::path& cabinet) {
    const std::vector<uint8_t> bytes = readBytes(cabinet);
    auto word = [&](std::size_t at) {
        return static_cast<uint16_t>(bytes.at(at) | bytes.at(at + 1) << 8);
    };
    WrittenLayout layout;
    // No reserved areas: the first folder record follows the 36-byte header.
    layout.compression = word(36 + 6);
    std::size_t at = bytes.at(16) | bytes.at(17) << 8 | bytes.at(18) << 16;
    for (uint16_t i = 0, files = word(28); i < files; ++i) {
        const std::size_t nameAt = at + 16;
        const std::size_t end = std::find(bytes.begin() + nameAt, bytes.end(), 0) - bytes.begin();
        layout.attributes[std::string(bytes.begin() + nameAt, bytes.begin() + end)] = word(at + 14);
        at = end + 1;
    }
    return layout;
}

struct WriteSettingsCase {
    const char* label;
    std::optional<uint8_t> windowBits;         // LZXWindowBits, unless left alone
    std::optional<uint16_t> memberAttributes;  // MemberAttributes, unless left alone
    uint16_t compression;
    uint16_t readOnlyAttributes;  // stored for a read-only file named in ASCII
    uint16_t utf8Attributes;      // and for a writable one named beyond ASCII
};

class CabWriterSettingsTest : public ::testing::TestWithParam<WriteSettingsCase> {};

// The window of LZX reaches the folder record, and set attributes replace the files' own.
TEST_P(CabWriterSettingsTest, ReachTheCabinetsRecords) {
    const auto& c = GetParam();
    ScratchFolder folder;
    writeFile(folder / "locked.jpg", std::string(5000, 'a'));
    writeFile(folder.path() / fs::path(u8"\u0436.png"), std::string("b"));
    fs::permissions(folder / "locked.jpg", fs::perms::owner_write, fs::perm_options::remove);
    {
        OpenCabinet open(folder / "set.cab", 0xFF00);
        open.archive.SetCompressionType(ctLZX);
        if (c.windowBits) open.archive.SetLZXWindowBits(*c.windowBits);
        open.archive.SetMemberAttributes(c.memberAttributes);
        open.archive.SetStoreOptions({soStripPath});
        open.archive.Load();
        open.archive.Add(open.archive.NewItem(u16(folder / "locked.jpg")));
        open.archive.Add(open.archive.NewItem(u16(folder.path() / fs::path(u8"\u0436.png"))));
        open.archive.FinishCabinet();
        EXPECT_TRUE(open.failures.empty());
    }
    fs::permissions(folder / "locked.jpg", fs::perms::owner_write, fs::perm_options::add);
    const WrittenLayout layout = layoutOf(folder / "set.cab");
    // Wine's cabinet.dll stores every folder, whatever compression it is asked for.
    if (!bindsWineCabinetLibrary()) {
        EXPECT_EQ(layout.compression, c.compression);
    }
    EXPECT_EQ(layout.attributes.at("locked.jpg"), c.readOnlyAttributes);
    EXPECT_EQ(layout.attributes.at("\xD0\xB6.png"), c.utf8Attributes);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, CabWriterSettingsTest,
    ::testing::Values(WriteSettingsCase{"AsTheyWere", std::nullopt, std::nullopt, 0x1203, 0x21,
                                        0xA0},
                      WriteSettingsCase{"Window21ArchiveOnly", 21, 0x20, 0x1503, 0x20, 0xA0},
                      WriteSettingsCase{"Window15NoAttributes", 15, 0, 0x0F03, 0x00, 0x80}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(CabWriterSettings, AWindowBeyondTheFormatIsRefused) {
    TAbCabArchive archive(u"unused.cab", 0xFF00);
    EXPECT_THROW(archive.SetLZXWindowBits(22), EArgumentError);
    EXPECT_THROW(archive.SetLZXWindowBits(14), EArgumentError);
    EXPECT_EQ(archive.LZXWindowBits(), 18);
}

// An older file of the cabinet's name stays until the new cabinet is complete: a discarded
// cabinet leaves it as it was, a finished one replaces it, and neither leaves anything else
// behind, in the target's folder or the temporary one.
class CabWriterReplacementTest : public ::testing::Test {
protected:
    ScratchFolder folder;
    fs::path target = folder / "out" / "pack.cab";
    fs::path temporary = folder / "tmp";

    void SetUp() override {
        writeFile(target, std::string("the older pack"));
        fs::create_directory(temporary);
        writeFile(folder / "src" / "a.jpg", std::string(70000, 'q'));
    }

    void writeAndThen(const std::function<void(TAbCabArchive&)>& end) {
        OpenCabinet open(target, 0xFF00);
        open.archive.SetCompressionType(ctMSZIP);
        open.archive.SetTempDirectory(u16(temporary));
        open.archive.Load();
        open.archive.Add(open.archive.NewItem(u16(folder / "src" / "a.jpg")));
        EXPECT_EQ(readFile(target), "the older pack");
        end(open.archive);
    }
};

TEST_F(CabWriterReplacementTest, DiscardingLeavesTheOlderFileAndNothingElse) {
    writeAndThen([](TAbCabArchive& archive) { archive.DiscardCabinet(); });
    EXPECT_EQ(readFile(target), "the older pack");
    EXPECT_EQ(entriesIn(target.parent_path()), 1u);
    EXPECT_EQ(entriesIn(temporary), 0u);
}

TEST_F(CabWriterReplacementTest, FinishingReplacesItWithTheCompleteCabinet) {
    writeAndThen([](TAbCabArchive& archive) { archive.FinishCabinet(); });
    EXPECT_EQ(entriesIn(target.parent_path()), 1u);
    EXPECT_EQ(entriesIn(temporary), 0u);
    OpenCabinet back(target);
    back.archive.Load();
    ASSERT_EQ(back.archive.Count(), 1);
    back.archive.SetBaseDirectory(u16(folder / "out"));
    back.archive.ExtractFiles(u"a.jpg");
    EXPECT_EQ(readFile(folder / "out" / "a.jpg"), std::string(70000, 'q'));
}

// A folder longer than the library's 255-byte field is refused, not cut: a cut path would
// name another folder, and the cabinet would land there.
TEST(CabWriterPaths, AFolderTooLongForTheLibraryIsRefused) {
    ScratchFolder folder;
    const fs::path shorter = folder / std::string(200, 'a');
    const fs::path longer = shorter / std::string(200, 'b');
    fs::create_directories(longer);
    writeFile(folder / "a.jpg", std::string("x"));
    {
        OpenCabinet open(longer / "pack.cab", 0xFF00);
        EXPECT_THROW(open.archive.Load(), EFCreateError);
    }
#ifndef _WIN32
    // (Windows lists folders this deep only in the \\?\ form of their paths.)
    EXPECT_EQ(entriesIn(longer), 0u);
    EXPECT_EQ(entriesIn(shorter), 1u);  // the longer folder only
#endif
}

// Two archives written at once with one temporary folder each keep to their own temporary
// files: neither cabinet takes the other's data.
TEST(CabWriterTemporaryFiles, TwoArchivesAtOnceKeepApart) {
    ScratchFolder folder;
    fs::create_directory(folder / "tmp");
    std::vector<std::unique_ptr<OpenCabinet>> open;
    for (const char* name : {"one.cab", "two.cab"}) {
        open.push_back(std::make_unique<OpenCabinet>(folder / name, 0xFF00));
        open.back()->archive.SetCompressionType(ctMSZIP);
        open.back()->archive.SetTempDirectory(u16(folder / "tmp"));
        open.back()->archive.Load();
    }
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < open.size(); ++i) {
            const std::string name = "m" + std::to_string(round) + ".jpg";
            writeFile(folder / ("src" + std::to_string(i)) / name,
                      std::string(40000 + round, static_cast<char>('a' + i)));
            open[i]->archive.Add(
                open[i]->archive.NewItem(u16(folder / ("src" + std::to_string(i)) / name)));
        }
    }
    for (auto& cabinet : open) cabinet->archive.FinishCabinet();
    open.clear();
    EXPECT_EQ(entriesIn(folder / "tmp"), 0u);
    for (std::size_t i = 0; i < 2; ++i) {
        const fs::path cabinet = folder / (i == 0 ? "one.cab" : "two.cab");
        const fs::path out = folder / ("out" + std::to_string(i));
        fs::create_directory(out);
        OpenCabinet back(cabinet);
        back.archive.Load();
        back.archive.SetBaseDirectory(u16(out));
        back.archive.ExtractFiles(u"*");
        EXPECT_TRUE(back.failures.empty());
        for (int round = 0; round < 3; ++round) {
            EXPECT_EQ(readFile(out / ("m" + std::to_string(round) + ".jpg")),
                      std::string(40000 + round, static_cast<char>('a' + i)));
        }
    }
}

}  // namespace

namespace {

// Anything but a regular file is refused at once as a cabinet: a pipe would block a reader
// for ever, a device would be read as if it were one.
struct NotRegularCase {
    const char* label;
    std::function<fs::path(const fs::path&)> prepare;
};

class NotARegularFileTest : public ::testing::TestWithParam<NotRegularCase> {};

TEST_P(NotARegularFileTest, LoadRefusesItWithoutWaiting) {
    ScratchFolder folder;
    OpenCabinet open(GetParam().prepare(folder.path()));
    try {
        open.archive.Load();
        FAIL() << "loaded";
    } catch (const EFOpenError& e) {
        EXPECT_TRUE(e.Message().ends_with(u"It is not a regular file")) << e.what();
    }
    EXPECT_EQ(open.archive.Count(), 0);
}

// Windows has neither pipes in the file system nor /dev/null: a folder is its one case there.
const NotRegularCase kNotRegularCases[] = {
#ifndef _WIN32
    {"DevNull", [](const fs::path&) { return fs::path("/dev/null"); }},
    {"Fifo",
     [](const fs::path& f) {
         ::mkfifo((f / "pipe.cab").c_str(), 0600);
         return f / "pipe.cab";
     }},
#endif
    {"Folder",
     [](const fs::path& f) {
         fs::create_directory(f / "dir.cab");
         return f / "dir.cab";
     }},
};

INSTANTIATE_TEST_SUITE_P(Files, NotARegularFileTest, ::testing::ValuesIn(kNotRegularCases),
                         [](const auto& info) { return std::string(info.param.label); });

// A set of cabinets of one member each (stored, so each cabinet holds exactly one): every
// member after the first starts in a later cabinet.
// "m7.jpg": built by appending, since GCC 12 at -O3 misreads "m" + a temporary string as an
// overlapping copy and warns.
std::string setMemberName(int index) {
    std::string name(1, 'm');
    name += std::to_string(index);
    name += ".jpg";
    return name;
}

class WholeSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string names;
        for (int i = 1; i <= kMembers; ++i) {
            std::string content(30000, '\0');
            for (std::size_t k = 0; k < content.size(); ++k)
                content[k] = static_cast<char>((k * 2654435761u + i * 97u) >> 11);
            contents.push_back(content);
            const std::string name = setMemberName(i);
            writeFile(folder / name, content);
            names += ' ';
            names += name;
        }
        ASSERT_EQ(runCabtool(folder.path(), "create -z none -s 50k set.cab" + names), 0);
        for (int i = 1; i <= kMembers; ++i) fs::remove(folder / setMemberName(i));
        fs::create_directory(out);
    }
    static constexpr int kMembers = 4;
    ScratchFolder folder;
    fs::path out = folder / "out";
    std::vector<std::string> contents;
};

TEST_F(WholeSetTest, ExtractingTheFirstCabinetExtractsEveryMemberAsCabextractDoes) {
    ASSERT_TRUE(fs::exists(folder / "set.c03"));  // one cabinet per member
    OpenCabinet open(folder / "set.cab");
    open.archive.Load();
    ASSERT_EQ(open.archive.Count(), kMembers);
    open.archive.SetBaseDirectory(u16(out));
    open.archive.ExtractFiles(u"*.jpg");
    EXPECT_TRUE(open.failures.empty());
#ifndef _WIN32  // no peer tool on Windows: there the members are checked against their bytes
    PELMORA_NEEDS_PEER_TOOLS("cabextract");
    fs::path peer = folder / "peer";
    ASSERT_EQ(runShell("cabextract -q -d '" + peer.string() + "' '" +
                       (folder / "set.cab").string() + "' >/dev/null"),
              0);
#endif
    for (int i = 1; i <= kMembers; ++i) {
        const std::string name = setMemberName(i);
        SCOPED_TRACE(name);
#ifndef _WIN32
        EXPECT_EQ(readBytes(out / name), readBytes(peer / name));
#endif
        EXPECT_EQ(readBytes(out / name),
                  std::vector<uint8_t>(contents[i - 1].begin(), contents[i - 1].end()));
    }
}

// A later cabinet of a set that cannot be used: the set is read up to it. What lies wholly in
// the cabinets before it is listed and extracted; a member that runs on into it fails alone,
// through the item-failure event, naming it; and the archive names it as where the set broke
// off, since what it and the cabinets after it hold cannot even be listed.
struct BrokenSetCase {
    const char* label;
    // Breaks the cabinet `broken` of the set in folder; `after` is the cabinet that follows it.
    std::function<void(const fs::path& folder, const std::string& broken, const std::string& after)>
        breakSet;
    std::u16string reason;
};

class BrokenSetTest : public ::testing::TestWithParam<BrokenSetCase> {
protected:
    ScratchFolder folder;
    fs::path out = [this] {
        fs::create_directory(folder / "out");
        return folder / "out";
    }();
};

std::u16string unusable(const std::string& cabinet) {
    return u"The next cabinet \"" + utf8ToUtf16(cabinet) + u"\" cannot be used: ";
}

// Stored members written by cabtool into cabinets of at most 30 KB: a.jpg whole in set.cab,
// b.jpg from set.c01 on into set.c02, c.jpg in set.c03, d.jpg in set.c04.
TEST_P(BrokenSetTest, WhatLiesBeforeTheBrokenCabinetIsExtracted) {
    const std::map<std::string, std::size_t> sizes = {
        {"a.jpg", 20000}, {"b.jpg", 50000}, {"c.jpg", 20000}, {"d.jpg", 20000}};
    std::map<std::string, std::string> contents;
    for (const auto& [name, size] : sizes) {
        std::string& content = contents[name];
        for (std::size_t k = 0; k < size; ++k)
            content += static_cast<char>((k * 2654435761u + size + name[0]) >> 9);
        writeFile(folder / name, content);
    }
    ASSERT_EQ(runCabtool(folder.path(), "create -z none -s 30k set.cab a.jpg b.jpg c.jpg d.jpg"),
              0);
    for (const auto& [name, size] : sizes) fs::remove(folder / name);
    ASSERT_TRUE(fs::exists(folder / "set.c04"));
    GetParam().breakSet(folder.path(), "set.c02", "set.c03");

    OpenCabinet open(folder / "set.cab");
    open.archive.Load();
    ASSERT_EQ(open.archive.Count(), 2);
    EXPECT_EQ(open.archive[1]->FileName(), u"b.jpg");
    EXPECT_TRUE(open.archive.SetBreak().starts_with(unusable("set.c02")))
        << utf16ToUtf8(open.archive.SetBreak());
    EXPECT_NE(open.archive.SetBreak().find(GetParam().reason), std::u16string::npos);
    open.archive.SetBaseDirectory(u16(out));
    open.archive.ExtractFiles(u"*.jpg");

    EXPECT_EQ(readFile(out / "a.jpg"), contents["a.jpg"]);
    ASSERT_EQ(open.failures.size(), 1u);
    EXPECT_EQ(open.failures[0].name, u"b.jpg");
    EXPECT_TRUE(open.failures[0].message.starts_with(unusable("set.c02")))
        << utf16ToUtf8(open.failures[0].message);
    EXPECT_NE(open.failures[0].message.find(GetParam().reason), std::u16string::npos);
    EXPECT_EQ(entriesIn(out), 1u);  // nothing of b.jpg
}

// The corpus's set of five, whose three members each run through every cabinet: with part 3
// broken, each fails alone, and nothing is written.
TEST_P(BrokenSetTest, EveryMemberRunningIntoTheBrokenCabinetFailsAlone) {
    for (const char* n : {"1", "2", "3", "4", "5"}) {
        const std::string name = std::string("cabd_multi_basic_pt") + n + ".cab";
        fs::copy_file(PELMORA_CORPUS_DIR "/cabd/multi_basic_pt" + std::string(n) + ".cab",
                      folder / name);
    }
    GetParam().breakSet(folder.path(), "cabd_multi_basic_pt3.cab", "cabd_multi_basic_pt4.cab");

    OpenCabinet open(folder / "cabd_multi_basic_pt1.cab");
    open.archive.Load();
    EXPECT_TRUE(open.archive.SetBreak().starts_with(unusable("cabd_multi_basic_pt3.cab")))
        << utf16ToUtf8(open.archive.SetBreak());
    open.archive.SetBaseDirectory(u16(out));
    open.archive.ExtractFiles(u"*");

    std::vector<std::u16string> failed;
    for (const Failure& failure : open.failures) {
        failed.push_back(failure.name);
        EXPECT_TRUE(failure.message.starts_with(unusable("cabd_multi_basic_pt3.cab")))
            << utf16ToUtf8(failure.message);
        EXPECT_NE(failure.message.find(GetParam().reason), std::u16string::npos);
    }
    EXPECT_EQ(failed, (std::vector<std::u16string>{u"test1.txt", u"test2.txt", u"test3.txt"}));
    EXPECT_EQ(entriesIn(out), 0u);
}

const BrokenSetCase kBrokenSetCases[] = {
    // The system's own words for a missing file (ENOENT is the Windows code for it too).
    {"Missing",
     [](const fs::path& f, const std::string& broken, const std::string&) {
         fs::remove(f / broken);
     },
     systemErrorText(ENOENT)},
    {"NotACabinet",
     [](const fs::path& f, const std::string& broken, const std::string&) {
         writeFile(f / broken, std::string(300, 'x'));
     },
     u"The file is not a cabinet"},
#ifndef _WIN32  // no pipes in a Windows file system
    {"Fifo",
     [](const fs::path& f, const std::string& broken, const std::string&) {
         fs::remove(f / broken);
         ::mkfifo((f / broken).c_str(), 0600);
     },
     u"It is not a regular file"},
#endif
    {"AnotherPlaceOfTheSet",
     [](const fs::path& f, const std::string& broken, const std::string& after) {
         // Removed first: MinGW's copy_file refuses to overwrite an existing file.
         fs::remove(f / broken);
         fs::copy_file(f / after, f / broken);
     },
     u"The next cabinet does not belong to this set"},
};

INSTANTIATE_TEST_SUITE_P(Sets, BrokenSetTest, ::testing::ValuesIn(kBrokenSetCases),
                         [](const auto& info) { return std::string(info.param.label); });

// The pack a run opened is the pack it reads to the end: a cabinet that another file replaces
// (or that is rewritten) after listing yields no member of the newcomer.
struct ChangedCabinetCase {
    const char* label;
    const char* cabinet;  // the cabinet of the set that changes
    bool inPlace;         // rewritten in place rather than replaced by another file
    int member;           // the member read from it
};

class ChangedCabinetTest : public WholeSetTest,
                           public ::testing::WithParamInterface<ChangedCabinetCase> {};

TEST_P(ChangedCabinetTest, MembersFromItFailAndWriteNothing) {
    const auto& c = GetParam();
    OpenCabinet open(folder / "set.cab");
    open.archive.Load();
    open.archive.SetBaseDirectory(u16(out));
    // The same bytes with a newer time stand for a cabinet written again by another program.
    std::vector<uint8_t> bytes = readBytes(folder / c.cabinet);
    if (c.inPlace) {
        writeFile(folder / c.cabinet, bytes);
        fs::last_write_time(folder / c.cabinet, fs::file_time_type::clock::now());
    } else {
        writeFile(folder / "newcomer", bytes);
        fs::rename(folder / "newcomer", folder / c.cabinet);
    }
    open.archive.ExtractAt(c.member, u"");
    ASSERT_EQ(open.failures.size(), 1u);
    EXPECT_EQ(open.failures[0].errorClass, ecCorvana);
    EXPECT_EQ(open.failures[0].errorCode, 302);
    EXPECT_EQ(entriesIn(out), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cabinets, ChangedCabinetTest,
    ::testing::Values(ChangedCabinetCase{"OpenedCabinetReplaced", "set.cab", false, 0},
                      ChangedCabinetCase{"OpenedCabinetRewritten", "set.cab", true, 0},
                      ChangedCabinetCase{"NextCabinetReplaced", "set.c02", false, 2}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace

namespace {

// Members listed against the order of their data in one folder come out whole, whatever the
// order the archive meets them in, to files and to streams alike.
struct OrderCase {
    const char* label;
    CabMaker maker;
    std::vector<int> (*order)(int);
};

class OutOfOrderTest : public ::testing::TestWithParam<OrderCase> {
protected:
    static constexpr int kMembers = 24;
    void SetUp() override {
        PELMORA_NEEDS_PEER_TOOLS(peerToolOf(GetParam().maker));
        std::vector<CabMember> members;
        for (int i = 0; i < kMembers; ++i) {
            std::string content(5000 + 700 * i, '\0');
            for (std::size_t k = 0; k < content.size(); ++k)
                content[k] = static_cast<char>((k * (i + 3)) % 251 ^ (k >> 9));
            members.push_back({"pic" + std::to_string(i) + ".jpg", content,
                               localTime(2021, 1 + i % 12, 1 + i, 10, 0, 0)});
        }
        fs::path made = makeCabinet(folder.path() / "inorder.cab", members, GetParam().maker);
        ASSERT_FALSE(made.empty());
        writeFile(pack, reorderFileTable(readBytes(made), GetParam().order(kMembers)));
        fs::create_directory(out);
        expected = members;
    }
    ScratchFolder folder;
    fs::path pack = folder / "shuffled.cab";
    fs::path out = folder / "out";
    std::vector<CabMember> expected;
};

TEST_P(OutOfOrderTest, EveryMemberComesOutWhole) {
    OpenCabinet open(pack);
    open.archive.Load();
    ASSERT_EQ(open.archive.Count(), kMembers);
    EXPECT_EQ(open.archive[0]->RawFileName(),
              expected[static_cast<std::size_t>(GetParam().order(kMembers)[0])].storedName);
    open.archive.SetBaseDirectory(u16(out));
    open.archive.ExtractFiles(u"*.jpg");
    EXPECT_TRUE(open.failures.empty());
    EXPECT_EQ(entriesIn(out), static_cast<std::size_t>(kMembers));  // no temporary file left
    for (const CabMember& member : expected) {
        SCOPED_TRACE(member.storedName);
        EXPECT_EQ(readBytes(out / member.storedName),
                  std::vector<uint8_t>(member.content.begin(), member.content.end()));
        EXPECT_EQ(modifiedUnixSeconds(out / member.storedName), *member.modified);
    }
}

TEST_P(OutOfOrderTest, StreamsGetTheirMembersAfterOthersWereDecodedAhead) {
    OpenCabinet open(pack);
    open.archive.Load();
    open.archive.SetBaseDirectory(u16(out));
    open.archive.ExtractAt(0, u"");  // decodes what lies before it in the folder
    for (int32_t i = 1; i < kMembers; i += 5) {
        TMemoryStream stream;
        open.archive.ExtractToStream(open.archive[i]->FileName(), stream);
        const CabMember& member = expected[static_cast<std::size_t>(
            GetParam().order(kMembers)[static_cast<std::size_t>(i)])];
        EXPECT_EQ(std::string(stream.Bytes().begin(), stream.Bytes().end()), member.content)
            << member.storedName;
    }
    EXPECT_TRUE(open.failures.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Orders, OutOfOrderTest,
    ::testing::Values(OrderCase{"ReverseMszip", CabMaker::GcabMszip, reverseOrder},
                      OrderCase{"ZigZagMszip", CabMaker::GcabMszip, zigZagOrder},
                      OrderCase{"ReverseLzx", CabMaker::CabtoolLzx, reverseOrder},
                      OrderCase{"ZigZagLzx", CabMaker::CabtoolLzx, zigZagOrder},
                      OrderCase{"ZigZagStored", CabMaker::GcabStored, zigZagOrder}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace

namespace {

// Damage in the middle of a folder fails the same members, and yields the same bytes for the
// others, whether the members are listed in order or against it (then some are decoded ahead
// of their turn and kept).
TEST(OutOfOrderDamageTest, FailsTheSameMembersAsTheInOrderPack) {
    PELMORA_NEEDS_PEER_TOOLS(peerToolOf(CabMaker::GcabMszip));
    ScratchFolder folder;
    std::vector<CabMember> members;
    for (int i = 0; i < 12; ++i) {
        // Sixteen letters in no order: every compressor leaves about half, so the damage
        // below lands among the members, not over all of them.
        std::string content(20000, '\0');
        uint32_t state = static_cast<uint32_t>(i) + 1;
        for (std::size_t k = 0; k < content.size(); ++k) {
            state = (state * 1103515245u + 12345u) & 0x7FFFFFFF;
            content[k] = static_cast<char>('a' + (state >> 16) % 16);
        }
        members.push_back(
            {"pic" + std::to_string(i) + ".jpg", content, localTime(2022, 2, 2, 2, 2, 2)});
    }
    fs::path made = makeCabinet(folder.path() / "made.cab", members, CabMaker::GcabMszip);
    ASSERT_FALSE(made.empty());
    std::vector<uint8_t> bytes = readBytes(made);
    for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 1000; ++i) bytes[i] ^= 0xA5;
    writeFile(folder / "inorder.cab", bytes);
    writeFile(folder / "reverse.cab", reorderFileTable(bytes, reverseOrder(12)));

    auto extractAll = [&](const std::string& pack) {
        fs::path out = folder / ("out-" + pack);
        fs::create_directory(out);
        OpenCabinet open(folder / pack);
        open.archive.Load();
        open.archive.SetBaseDirectory(u16(out));
        open.archive.ExtractFiles(u"*.jpg");
        std::map<std::string, std::vector<uint8_t>> result;
        for (const auto& entry : fs::directory_iterator(out))
            result[entry.path().filename().string()] = readBytes(entry.path());
        std::set<std::u16string> failed;
        for (const Failure& f : open.failures) failed.insert(f.name);
        return std::make_pair(result, failed);
    };
    auto [inOrderFiles, inOrderFailures] = extractAll("inorder.cab");
    auto [reverseFiles, reverseFailures] = extractAll("reverse.cab");
    ASSERT_FALSE(inOrderFailures.empty()) << "the damage hit no member";
    ASSERT_FALSE(inOrderFiles.empty()) << "the damage hit every member";
    EXPECT_EQ(reverseFailures, inOrderFailures);
    EXPECT_EQ(reverseFiles, inOrderFiles);  // no temporary file left either
}

}  // namespace

namespace {

// A bulk extraction reads the pack in one pass and raises each item's events as its member
// comes by: the same events, in the same order, with the same outcome, as one pass per member
// gives. Three members of 40,000 bytes, each in a folder of its own.
struct BulkCase {
    const char* label;
    // Prepares the scene after the pack is listed: the pack, the output folder, the archive.
    std::function<void(const fs::path& pack, const fs::path& out, TAbCabArchive&)> prepare;
    std::vector<std::string> events;  // in the order raised
    std::vector<std::string> files;   // in the output folder afterwards
    bool aborted = false;             // the extraction ends with EAbUserAbort
    bool damaged = false;             // the second folder's data is damaged from the start
};

void PrintTo(const BulkCase& c, std::ostream* os) {
    *os << c.label;
}

// The second folder's first data block, damaged past its checksum.
void damageSecondFolder(const fs::path& pack) {
    std::vector<uint8_t> bytes = readBytes(pack);
    const std::size_t record = 36 + 8;  // no reserved areas: the folder records follow the header
    const std::size_t data = bytes[record] | (bytes[record + 1] << 8) | (bytes[record + 2] << 16);
    for (std::size_t i = data + 8 + 100; i < data + 8 + 200; ++i) bytes[i] ^= 0x5A;
    writeFile(pack, bytes);
}

class BulkExtractionTest : public ::testing::TestWithParam<BulkCase> {
protected:
    ScratchFolder folder;
    fs::path out = folder / "out";
    std::vector<std::string> contents;
};

TEST_P(BulkExtractionTest, RaisesEachItemsEventsAsOnePassPerMemberWould) {
    const auto& c = GetParam();
    std::string names;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        std::string content(40000, '\0');
        for (std::size_t k = 0; k < content.size(); ++k)
            content[k] = static_cast<char>((k * 2654435761u + static_cast<unsigned>(*name)) >> 9);
        writeFile(folder / name, content);
        contents.push_back(content);
        names += std::string(" ") + name;
    }
    ASSERT_EQ(runCabtool(folder.path(), "create -z mszip -f 1 pack.cab" + names), 0);
    if (c.damaged) damageSecondFolder(folder / "pack.cab");
    fs::create_directory(out);
    std::vector<std::string> events;  // first: the archive still reports while it is destroyed
    TAbCabArchive archive(u16(folder / "pack.cab"), 0);
    archive.Load();
    ASSERT_EQ(archive.FolderCount(), 3);
    archive.SetBaseDirectory(u16(out));
    archive.SetOnConfirmProcessItem([&](TAbArchive&, TAbArchiveItem* item, TAbProcessType, bool&) {
        events.push_back("confirm " + utf16ToUtf8(item->FileName()));
    });
    archive.SetOnConfirmOverwrite([&](std::u16string& name, bool&) {
        events.push_back("overwrite " + fs::path(name).filename().string());
    });
    archive.SetOnProcessItemFailure(
        [&](TAbArchive&, TAbArchiveItem* item, TAbProcessType, TAbErrorClass cls, int32_t) {
            events.push_back("fail " + utf16ToUtf8(item->FileName()) +
                             (cls == ecCabError ? " (cabinet)" : " (file)"));
        });
    archive.SetOnArchiveProgress(
        [&](TAbArchive&, uint8_t p, bool&) { events.push_back(std::to_string(p) + "%"); });
    c.prepare(folder / "pack.cab", out, archive);

    bool aborted = false;
    try {
        archive.ExtractFiles(u"*.jpg");
    } catch (const EAbUserAbort&) {
        aborted = true;
    }
    EXPECT_EQ(aborted, c.aborted);
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(filesUnder(out), c.files);
    for (const std::string& file : c.files) {
        if (!fs::is_regular_file(out / file)) continue;
        const std::string expected = contents[static_cast<std::size_t>(file[0] - 'a')];
        EXPECT_EQ(readBytes(out / file), std::vector<uint8_t>(expected.begin(), expected.end()))
            << file;
    }
}

const BulkCase kBulkCases[] = {
    {"Clean",
     [](const fs::path&, const fs::path&, TAbCabArchive&) {},
     {"confirm a.jpg", "33%", "confirm b.jpg", "66%", "confirm c.jpg", "100%", "100%"},
     {"a.jpg", "b.jpg", "c.jpg"}},
    {"DamagedMiddleMember",
     [](const fs::path&, const fs::path&, TAbCabArchive&) {},
     {"confirm a.jpg", "33%", "confirm b.jpg", "fail b.jpg (cabinet)", "66%", "confirm c.jpg",
      "100%", "100%"},
     {"a.jpg", "c.jpg"},
     false,
     true},
    {"OlderFilesAreReplaced",
     [](const fs::path&, const fs::path& out, TAbCabArchive&) {
         writeFile(out / "b.jpg", std::string("older"));
     },
     {"confirm a.jpg", "33%", "confirm b.jpg", "overwrite b.jpg", "66%", "confirm c.jpg", "100%",
      "100%"},
     {"a.jpg", "b.jpg", "c.jpg"}},
    {"AFolderInTheWay",
     [](const fs::path&, const fs::path& out, TAbCabArchive&) {
         fs::create_directory(out / "b.jpg");
     },
     {"confirm a.jpg", "33%", "confirm b.jpg", "fail b.jpg (file)", "66%", "confirm c.jpg", "100%",
      "100%"},
     {"a.jpg", "c.jpg"}},
    {"RefusedMember",
     [](const fs::path&, const fs::path&, TAbCabArchive& archive) {
         archive.SetOnConfirmProcessItem(
             [](TAbArchive&, TAbArchiveItem* item, TAbProcessType, bool& confirm) {
                 confirm = item->FileName() != u"b.jpg";
             });
     },
     {"33%", "66%", "100%", "100%"},
     {"a.jpg", "c.jpg"}},
    {"AbortedAfterTheSecond",
     [](const fs::path&, const fs::path&, TAbCabArchive& archive) {
         auto previous = archive.OnArchiveProgress();
         archive.SetOnArchiveProgress([previous](TAbArchive& a, uint8_t p, bool& abort) {
             previous(a, p, abort);
             abort = p == 66;
         });
     },
     {"confirm a.jpg", "33%", "confirm b.jpg", "66%"},
     {"a.jpg", "b.jpg"},
     true},
    {"PackGoneAfterListing",
     [](const fs::path& pack, const fs::path&, TAbCabArchive&) { fs::remove(pack); },
     {"confirm a.jpg", "fail a.jpg (cabinet)", "33%", "confirm b.jpg", "fail b.jpg (cabinet)",
      "66%", "confirm c.jpg", "fail c.jpg (cabinet)", "100%", "100%"},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Scenes, BulkExtractionTest, ::testing::ValuesIn(kBulkCases),
                         [](const auto& info) { return std::string(info.param.label); });

// A reading pass: the handlers choose members by the listing, each arrives whole in its own
// stream, and a stop ends the offers at once.
std::string memberContent(int i, std::size_t size) {
    std::string content(size, '\0');
    for (std::size_t k = 0; k < size; ++k)
        content[k] = static_cast<char>((k * (i + 5)) % 251 ^ (k >> 8));
    return content;
}

struct ReadCase {
    const char* label;
    std::set<int32_t> take;
    int32_t stopAtOffer;  // -1: never
    int32_t stopAfter;    // -1: never
    std::vector<int32_t> offered;
    std::vector<int32_t> read;
};

class ReadMembersTest : public ::testing::TestWithParam<ReadCase> {
protected:
    static constexpr int kMembers = 4;
    void SetUp() override {
        for (int i = 0; i < kMembers; ++i)
            members.push_back(
                {"m" + std::to_string(i) + ".jpg", memberContent(i, 3000 + 5000 * i)});
        ASSERT_FALSE(makeCabinet(pack, members).empty());
    }
    ScratchFolder folder;
    fs::path pack = folder / "pack.themepack";
    std::vector<CabMember> members;
};

TEST_P(ReadMembersTest, OffersInStoredOrderAndStopsWhenTold) {
    const ReadCase& c = GetParam();
    OpenCabinet open(pack);
    open.archive.Load();
    std::map<int32_t, TMemoryStream> streams;
    std::vector<int32_t> offered, read;
    open.archive.ReadMembers(
        [&](int32_t index, TAbCabItem& item, bool& stop) -> TStream* {
            EXPECT_EQ(item.RawFileName(), members[static_cast<std::size_t>(index)].storedName);
            offered.push_back(index);
            stop = index == c.stopAtOffer;
            return c.take.contains(index) ? &streams[index] : nullptr;
        },
        [&](int32_t index, TAbCabItem&, bool& stop) {
            read.push_back(index);
            stop = index == c.stopAfter;
        });
    EXPECT_EQ(offered, c.offered);
    EXPECT_EQ(read, c.read);
    for (int32_t index : c.read) {
        const auto& bytes = streams[index].Bytes();
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
                  members[static_cast<std::size_t>(index)].content)
            << index;
    }
    EXPECT_TRUE(open.failures.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Passes, ReadMembersTest,
    ::testing::Values(ReadCase{"StopsAfterTheMemberItWanted", {1}, -1, 1, {0, 1}, {1}},
                      ReadCase{"TakesSeveralInOnePass", {0, 2}, -1, -1, {0, 1, 2, 3}, {0, 2}},
                      ReadCase{
                          "StopsBeforeAMemberWithoutDecodingIt", {0, 2}, 2, -1, {0, 1, 2}, {0}},
                      ReadCase{"SkipsEverything", {}, -1, -1, {0, 1, 2, 3}, {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ReadMembersOrderTest, IndicesFollowTheListingWhenItRunsAgainstTheData) {
    ScratchFolder folder;
    std::vector<CabMember> members;
    for (int i = 0; i < 6; ++i)
        members.push_back({"p" + std::to_string(i) + ".png", memberContent(i, 4000 + 900 * i)});
    fs::path made = makeCabinet(folder / "made.cab", members, CabMaker::GcabMszip);
    ASSERT_FALSE(made.empty());
    const std::vector<int> order = reverseOrder(6);
    writeFile(folder / "reversed.cab", reorderFileTable(readBytes(made), order));
    OpenCabinet open(folder / "reversed.cab");
    open.archive.Load();
    // The first member listed lies last in the data, the third in the middle.
    std::map<int32_t, TMemoryStream> streams;
    open.archive.ReadMembers(
        [&](int32_t index, TAbCabItem&, bool&) -> TStream* {
            return index == 0 || index == 2 ? &streams[index] : nullptr;
        },
        [](int32_t index, TAbCabItem&, bool& stop) { stop = index == 2; });
    for (int32_t index : {0, 2}) {
        const auto& bytes = streams[index].Bytes();
        EXPECT_EQ(
            std::string(bytes.begin(), bytes.end()),
            members[static_cast<std::size_t>(order[static_cast<std::size_t>(index)])].content);
    }
}

class ReadMembersFailureTest : public ::testing::Test {
protected:
    // Larger than a data block, so that each closes its folder.
    static constexpr int kMemberSize = 70000;
    // Three members, each in a folder of its own; the second folder's data damaged.
    void SetUp() override {
        for (int i = 0; i < 3; ++i)
            folder.writeFile("s/f" + std::to_string(i) + ".jpg", sampleContent(i));
        ASSERT_EQ(runCabtool(folder / "s", "create -z mszip -f 1 ../pack.cab f0.jpg f1.jpg f2.jpg"),
                  0);
        std::vector<uint8_t> bytes = readBytes(pack);
        const std::string second = sampleContent(1);
        // The damaged folder's data lie between the two others'.
        for (std::size_t i = bytes.size() * 2 / 5; i < bytes.size() * 3 / 5; ++i) bytes[i] ^= 0x5A;
        writeFile(pack, bytes);
    }
    static std::string sampleContent(int i) {
        // Letters in no order: every compressor leaves about half of them.
        std::string content(kMemberSize, '\0');
        uint32_t state = static_cast<uint32_t>(i) + 7;
        for (char& c : content) {
            state = state * 1103515245u + 12345u;
            c = static_cast<char>('a' + (state >> 16) % 16);
        }
        return content;
    }
    std::vector<int32_t> readWith(TAbCabArchive& archive, std::set<int32_t> take) {
        std::vector<int32_t> read;
        archive.ReadMembers(
            [&](int32_t index, TAbCabItem&, bool&) -> TStream* {
                return take.contains(index) ? &sink : nullptr;
            },
            [&](int32_t index, TAbCabItem&, bool&) { read.push_back(index); });
        return read;
    }
    ScratchFolder folder;
    fs::path pack = folder / "pack.cab";
    TMemoryStream sink;
};

TEST_F(ReadMembersFailureTest, ADamagedMemberTakenFailsThePassWithTheReason) {
    OpenCabinet open(pack);
    open.archive.Load();
    ASSERT_EQ(open.archive.FolderCount(), 3);
    // Skipped, the damaged member costs nothing.
    EXPECT_EQ(readWith(open.archive, {0, 2}), (std::vector<int32_t>{0, 2}));
    try {
        readWith(open.archive, {1});
        ADD_FAILURE() << "a damaged member was read";
    } catch (const EAbCabException& error) {
        // The library's reason (the platform's library may name the damage otherwise).
        EXPECT_FALSE(error.Message().empty());
        EXPECT_NE(error.Message(), FdiErrorMessage(FDIERROR_USER_ABORT));
    }
}

TEST_F(ReadMembersFailureTest, AHandlersErrorLeavesThePassUnchanged) {
    OpenCabinet open(pack);
    open.archive.Load();
    EXPECT_THROW(open.archive.ReadMembers(
                     [](int32_t, TAbCabItem&, bool&) -> TStream* { throw EAbUserAbort(); },
                     [](int32_t, TAbCabItem&, bool&) {}),
                 EAbUserAbort);
}

TEST_F(ReadMembersFailureTest, AnArchiveNotLoadedHasNothingToRead) {
    OpenCabinet open(pack);
    EXPECT_THROW(readWith(open.archive, {0}), EAbFDICopyError);
}

TEST_F(ReadMembersFailureTest, DecodedBytesUpToAMemberCountFromItsFolderStart) {
    // One member per folder: each ends where its own data end.
    OpenCabinet open(pack);
    open.archive.Load();
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(open.archive.DecodedBytesUpTo(i), kMemberSize) << i;
    EXPECT_EQ(open.archive.DecodedBytesUpTo(3), -1);

    // In one folder they add up.
    makeCabinet(folder / "one.cab", {{"a", std::string(100, 'a')}, {"b", std::string(250, 'b')}});
    OpenCabinet one(folder / "one.cab");
    one.archive.Load();
    EXPECT_EQ(one.archive.DecodedBytesUpTo(0), 100);
    EXPECT_EQ(one.archive.DecodedBytesUpTo(1), 350);
}

}  // namespace

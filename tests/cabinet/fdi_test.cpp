// The FDI interface end to end, over cabinets held in memory: notification order and answers,
// failures and their codes, cabinet sets, memory refusal, and resuming inside a folder.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "cab_format.h"
#include "cabinet.h"
#include "checksum.h"
#include "support/cab_reader.h"
#include "support/cabinet_maker.h"
#include "support/files.h"
#include "support/memory_fdi.h"
#include "support/peer_tools.h"
#include "support/process.h"
#include "support/sample_bytes.h"
#include "support/scratch_folder.h"

using testsupport::ScratchFolder;

namespace {

using cabtest::FdiHarness;
using testsupport::shellQuote;

std::vector<uint8_t> corpusFile(const std::string& name) {
    return testsupport::readBytes(cabtest::corpusPath(name));
}

// What cabextract writes for one member of the cabinet at `path`.
std::vector<uint8_t> cabextractMember(const std::string& path, const std::string& member) {
    const auto run = testsupport::runCaptured("cabextract -q -p -F " + shellQuote(member) + " " +
                                              shellQuote(path));
    EXPECT_EQ(run.status, 0) << "cabextract failed on " << path << ": " << run.err;
    return run.outBytes();
}

// Each member's name and size as the cabinet's own file table declares them, read straight
// from its bytes: the table's offset and the member count sit in the fixed header.
std::vector<std::pair<std::string, int32_t>> declaredMembers(const std::vector<uint8_t>& cabinet) {
    auto le16 = [&](size_t at) {
        return uint32_t{cabinet.at(at)} | uint32_t{cabinet.at(at + 1)} << 8;
    };
    auto le32 = [&](size_t at) { return le16(at) | le16(at + 2) << 16; };
    std::vector<std::pair<std::string, int32_t>> members;
    size_t entry = le32(16);
    for (uint32_t i = 0, count = le16(28); i < count; ++i) {
        std::string name;
        size_t at = entry + 16;
        while (cabinet.at(at) != 0) name += static_cast<char>(cabinet[at++]);
        members.emplace_back(name, static_cast<int32_t>(le32(entry)));
        entry = at + 1;
    }
    return members;
}

std::vector<FDINotificationType> typesOf(const std::vector<cabtest::Notification>& events) {
    std::vector<FDINotificationType> types;
    for (const auto& e : events) types.push_back(e.type);
    return types;
}

TEST(FdiCopyTest, OffersMembersInStoredOrderAndWritesTheirBytes) {
    FdiHarness h;
    ASSERT_TRUE(h.created());
    h.files["in/mszip_lzx_qtm.cab"] = corpusFile("cabd/mszip_lzx_qtm.cab");
    ASSERT_TRUE(h.copy("mszip_lzx_qtm.cab", "in/"));
    EXPECT_EQ(typesOf(h.events),
              (std::vector<FDINotificationType>{
                  fdintCABINET_INFO, fdintCOPY_FILE, fdintCLOSE_FILE_INFO, fdintCOPY_FILE,
                  fdintCLOSE_FILE_INFO, fdintCOPY_FILE, fdintCLOSE_FILE_INFO}));
    EXPECT_EQ(h.events[0].psz3, "in/");
    PELMORA_NEEDS_PEER_TOOLS("cabextract");
    const std::string path = cabtest::corpusPath("cabd/mszip_lzx_qtm.cab");
    for (const char* member : {"mszip.txt", "lzx.txt", "qtm.txt"}) {
        EXPECT_EQ(h.outputs[member], cabextractMember(path, member)) << member;
    }
    EXPECT_EQ(h.openFiles(), 0);
}

TEST(FdiCopyTest, SkippedMembersAreNotDecoded) {
    PELMORA_NEEDS_PEER_TOOLS("gcab");
    ScratchFolder temp;
    auto path = testsupport::makeCabinet(temp.path() / "skip.cab",
                                         {{"first.bin", testsupport::noise(300000, 1)},
                                          {"second.bin", testsupport::noise(300000, 2)}},
                                         testsupport::CabMaker::GcabMszip);
    FdiHarness h;
    h.files["skip.cab"] = testsupport::readBytes(path.string());
    const uint64_t fileSize = h.files["skip.cab"].size();

    h.wanted = {"nothing of that name"};
    ASSERT_TRUE(h.copy("skip.cab"));
    EXPECT_TRUE(h.outputs.empty());
    EXPECT_LT(h.bytesRead, fileSize / 10) << "the data blocks were read";

    // Damage the last data block: the first member still comes out, the second does not.
    h.files["skip.cab"][fileSize - 50] ^= 0x55;
    h.wanted = {"first.bin"};
    ASSERT_TRUE(h.copy("skip.cab"));
    EXPECT_EQ(h.outputs["first.bin"], testsupport::noise(300000, 1));
    h.wanted = {"second.bin"};
    EXPECT_FALSE(h.copy("skip.cab"));
    EXPECT_EQ(h.error().ErrorCode, FDIERROR_CORRUPT_CABINET);
    EXPECT_TRUE(h.error().ErrorPresent);
}

struct AnswerCase {
    const char* name;
    FDINotificationType type;
    CabHandle answer;
    int error;
};

class FdiAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(FdiAnswerTest, EndsThePassWithTheAnswersError) {
    const auto& c = GetParam();
    FdiHarness h;
    h.files["a.cab"] = corpusFile("cabd/normal_2files_1folder.cab");
    h.override = [&](FDINotificationType type, FDINotification&) -> std::optional<CabHandle> {
        if (type == c.type) return c.answer;
        return std::nullopt;
    };
    EXPECT_FALSE(h.copy("a.cab"));
    EXPECT_EQ(h.error().ErrorCode, c.error);
    EXPECT_EQ(h.events.back().type, c.type) << "the pass went on after the answer";
    EXPECT_EQ(h.openFiles(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, FdiAnswerTest,
    ::testing::Values(AnswerCase{"AbortAtCabinetInfo", fdintCABINET_INFO, -1, FDIERROR_USER_ABORT},
                      AnswerCase{"AbortAtCopy", fdintCOPY_FILE, -1, FDIERROR_USER_ABORT},
                      AnswerCase{"AbortAtClose", fdintCLOSE_FILE_INFO, -1, FDIERROR_USER_ABORT},
                      AnswerCase{"RefusedClose", fdintCLOSE_FILE_INFO, 0, FDIERROR_TARGET_FILE}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FdiCopyTest, AFailedWriteIsATargetFileError) {
    FdiHarness h;
    h.files["a.cab"] = corpusFile("cabd/normal_2files_1folder.cab");
    h.writeLimit = 10;
    EXPECT_FALSE(h.copy("a.cab"));
    EXPECT_EQ(h.error().ErrorCode, FDIERROR_TARGET_FILE);
    EXPECT_NE(typesOf(h.events).back(), fdintCLOSE_FILE_INFO);
}

struct BrokenCase {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;  // applied to normal_2files_1folder.cab
    int error;
};

class FdiBrokenCabinetTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(FdiBrokenCabinetTest, FailsWithTheMatchingCode) {
    const auto& c = GetParam();
    FdiHarness h;
    auto bytes = corpusFile("cabd/normal_2files_1folder.cab");
    c.damage(bytes);
    h.files["a.cab"] = bytes;
    EXPECT_FALSE(h.copy("a.cab"));
    EXPECT_EQ(h.error().ErrorCode, c.error);
    EXPECT_EQ(h.openFiles(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Damage, FdiBrokenCabinetTest,
    ::testing::Values(
        BrokenCase{"NotACabinet", [](auto& b) { b[0] = 'X'; }, FDIERROR_NOT_A_CABINET},
        BrokenCase{"Empty", [](auto& b) { b.clear(); }, FDIERROR_NOT_A_CABINET},
        BrokenCase{"NewerVersion", [](auto& b) { b[25] = 2; }, FDIERROR_UNKNOWN_CABINET_VERSION},
        BrokenCase{"DirectoryCutShort", [](auto& b) { b.resize(60); }, FDIERROR_CORRUPT_CABINET},
        BrokenCase{"DataCutShort", [](auto& b) { b.resize(b.size() - 20); },
                   FDIERROR_CORRUPT_CABINET},
        BrokenCase{"ChecksumMismatch", [](auto& b) { b[b.size() - 1] ^= 1; },
                   FDIERROR_CORRUPT_CABINET},
        BrokenCase{"UnknownCompression", [](auto& b) { b[42] = 0x0F; }, FDIERROR_BAD_COMPR_TYPE},
        BrokenCase{"MemberPastTheFolder", [](auto& b) { b[44 + 16 + 8 + 1] = 0x10; },
                   FDIERROR_CORRUPT_CABINET}),
    [](const auto& info) { return std::string(info.param.name); });

// A block's reserved area is not part of its checksum: cabextract, the oracle, accepts the
// checksum taken over the data and refuses the one that takes the reserved area in.
TEST(FdiCopyTest, DataBlockChecksumsLeaveTheReservedAreaOut) {
    PELMORA_NEEDS_PEER_TOOLS("cabextract");
    auto cab = cabtest::parseCabinetFile(cabtest::corpusPath("cabd/reserve_--D.cab"));
    ASSERT_GT(cab.header.dataReserveSize, 0);
    const size_t block = cab.folders[0].dataOffset;
    const uint8_t* reserve = cab.bytes.data() + block + cabinet::kCabDataHeaderSize;
    const uint16_t dataSize = cabinet::readLE16(cab.bytes.data() + block + 4);
    const uint8_t* sizes = cab.bytes.data() + block + 4;
    struct Variant {
        uint32_t checksum;
        bool valid;
    };
    const Variant variants[] = {
        {cabinet::dataBlockChecksum(reserve + cab.header.dataReserveSize, dataSize, sizes), true},
        {cabinet::dataBlockChecksum(reserve, cab.header.dataReserveSize + dataSize, sizes), false}};
    ScratchFolder temp;
    for (const auto& v : variants) {
        auto bytes = cab.bytes;
        for (int i = 0; i < 4; ++i) bytes[block + i] = static_cast<uint8_t>(v.checksum >> (8 * i));
        testsupport::writeFile(temp / "checked.cab", bytes);
        int peer = testsupport::runShell(
            "cabextract -q -t " + shellQuote((temp / "checked.cab").string()) + " >/dev/null 2>&1");
        EXPECT_EQ(peer == 0, v.valid) << "cabextract disagrees";
        FdiHarness h;
        h.files["checked.cab"] = bytes;
        EXPECT_EQ(h.copy("checked.cab"), v.valid);
        if (!v.valid) {
            EXPECT_EQ(h.error().ErrorCode, FDIERROR_CORRUPT_CABINET);
        }
    }
}

TEST(FdiCopyTest, AMissingCabinetIsNotFound) {
    FdiHarness h;
    EXPECT_FALSE(h.copy("absent.cab", "nowhere/"));
    EXPECT_EQ(h.error().ErrorCode, FDIERROR_CABINET_NOT_FOUND);
    EXPECT_TRUE(h.events.empty());
}

// A path or cabinet name is a name of the interface like any other: at most CAB_MAX_NAME bytes
// with its zero. One byte more is refused whole rather than cut, which would open another file.
struct NameLengthCase {
    size_t pathLength;
    size_t nameLength;
    bool opens;
};

class FdiNameLengthTest : public ::testing::TestWithParam<NameLengthCase> {};

TEST_P(FdiNameLengthTest, LongestNamesOpenOneByteMoreIsNotFound) {
    const NameLengthCase& c = GetParam();
    const std::string path = std::string(c.pathLength - 1, 'p') + "/";
    const std::string name = std::string(c.nameLength - 4, 'n') + ".cab";
    FdiHarness h;
    h.files[path + name] = corpusFile("cabd/mszip_lzx_qtm.cab");
    EXPECT_EQ(h.copy(name, path), c.opens);
    if (c.opens) {
        ASSERT_FALSE(h.events.empty());
        EXPECT_EQ(h.events[0].psz3, path);
        EXPECT_EQ(h.outputs.size(), 3u);
    } else {
        EXPECT_EQ(h.error().ErrorCode, FDIERROR_CABINET_NOT_FOUND);
        EXPECT_TRUE(h.events.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, FdiNameLengthTest,
                         ::testing::Values(NameLengthCase{CAB_MAX_NAME - 1, CAB_MAX_NAME - 1, true},
                                           NameLengthCase{CAB_MAX_NAME, 10, false},
                                           NameLengthCase{10, CAB_MAX_NAME, false}));

TEST(FdiIsCabinetTest, FillsTheCabinetFacts) {
    FdiHarness h;
    h.files["pt2"] = corpusFile("cabd/multi_basic_pt2.cab");
    h.files["reserve"] = corpusFile("cabd/reserve_HFD.cab");
    h.files["text"] = {'h', 'e', 'l', 'l', 'o'};
    FDICabInfo info{};
    ASSERT_TRUE(h.isCabinet("pt2", info));
    EXPECT_EQ(info.cbCabinet, static_cast<int32_t>(h.files["pt2"].size()));
    EXPECT_EQ(info.cFolders, 1);
    EXPECT_EQ(info.cFiles, 3);
    EXPECT_EQ(info.setID, 12345);
    EXPECT_EQ(info.iCabinet, 1);
    EXPECT_TRUE(info.hasprev);
    EXPECT_TRUE(info.hasnext);
    EXPECT_FALSE(info.fReserve);
    ASSERT_TRUE(h.isCabinet("reserve", info));
    EXPECT_TRUE(info.fReserve);
    EXPECT_FALSE(info.hasprev);
    EXPECT_FALSE(info.hasnext);
    EXPECT_FALSE(h.isCabinet("text", info));
    EXPECT_EQ(h.error().ErrorCode, FDIERROR_NOT_A_CABINET);
}

// Every allocation the library makes may be refused: it then fails with ALLOC_FAIL, never
// crashes, and returns every block and handle.
TEST(FdiMemoryTest, RefusedMemoryFailsCleanly) {
    bool succeeded = false;
    for (int grants = 0; grants < 200 && !succeeded; ++grants) {
        {
            FdiHarness h(grants);
            if (!h.created()) {
                EXPECT_EQ(h.error().ErrorCode, FDIERROR_ALLOC_FAIL) << grants;
                continue;
            }
            h.files["a.cab"] = corpusFile("cabd/mszip_lzx_qtm.cab");
            succeeded = h.copy("a.cab");
            if (!succeeded) {
                EXPECT_EQ(h.error().ErrorCode, FDIERROR_ALLOC_FAIL) << grants;
            }
            EXPECT_EQ(h.openFiles(), 0);
        }
        EXPECT_EQ(FdiHarness::liveBlocks(), 0) << "leak with " << grants << " grants";
    }
    EXPECT_TRUE(succeeded);
}

// The five-part set, under the names its cabinets give each other.
class FdiSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 1; i <= 5; ++i) {
            std::string n = std::to_string(i);
            h.files["set/cabd_multi_basic_pt" + n + ".cab"] =
                corpusFile("cabd/multi_basic_pt" + n + ".cab");
            testsupport::writeFile(temp / ("cabd_multi_basic_pt" + n + ".cab"),
                                   corpusFile("cabd/multi_basic_pt" + n + ".cab"));
        }
    }
    std::vector<uint8_t> expected(const std::string& member) {
        return cabextractMember((temp / "cabd_multi_basic_pt1.cab").string(), member);
    }
    ScratchFolder temp;
    FdiHarness h;
};

TEST_F(FdiSetTest, FollowsMembersIntoTheNextCabinets) {
    PELMORA_NEEDS_PEER_TOOLS("cabextract");
    ASSERT_TRUE(h.copy("cabd_multi_basic_pt1.cab", "set/"));
    std::vector<std::pair<FDINotificationType, std::string>> seen;
    for (const auto& e : h.events) seen.emplace_back(e.type, e.psz1);
    using P = std::pair<FDINotificationType, std::string>;
    // The set's one data block is split over all five cabinets: the first member needs them all.
    EXPECT_EQ(seen, (std::vector<P>{
                        {fdintCABINET_INFO, "cabd_multi_basic_pt2.cab"},
                        {fdintCOPY_FILE, "test1.txt"},
                        {fdintNEXT_CABINET, "cabd_multi_basic_pt2.cab"},
                        {fdintCABINET_INFO, "cabd_multi_basic_pt3.cab"},
                        {fdintNEXT_CABINET, "cabd_multi_basic_pt3.cab"},
                        {fdintCABINET_INFO, "cabd_multi_basic_pt4.cab"},
                        {fdintNEXT_CABINET, "cabd_multi_basic_pt4.cab"},
                        {fdintCABINET_INFO, "cabd_multi_basic_pt5.cab"},
                        {fdintNEXT_CABINET, "cabd_multi_basic_pt5.cab"},
                        {fdintCABINET_INFO, ""},
                        {fdintCLOSE_FILE_INFO, "test1.txt"},
                        {fdintCOPY_FILE, "test2.txt"},
                        {fdintCLOSE_FILE_INFO, "test2.txt"},
                        {fdintCOPY_FILE, "test3.txt"},
                        {fdintCLOSE_FILE_INFO, "test3.txt"},
                    }));
    for (const char* member : {"test1.txt", "test2.txt", "test3.txt"})
        EXPECT_EQ(h.outputs[member], expected(member)) << member;
    EXPECT_EQ(h.events[3].iCabinet, 1);
    EXPECT_EQ(h.events[3].psz3, "set/");
    EXPECT_EQ(h.openFiles(), 0);
}

TEST_F(FdiSetTest, ALaterCabinetReportsMembersThatBeganEarlier) {
    h.wanted = {"none"};
    ASSERT_TRUE(h.copy("cabd_multi_basic_pt3.cab", "set/"));
    ASSERT_EQ(h.events.size(), 4u);
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(h.events[i].type, fdintPARTIAL_FILE);
        EXPECT_EQ(h.events[i].psz2, "cabd_multi_basic_pt2.cab");  // the previous cabinet
    }
    const auto declared = declaredMembers(h.files["set/cabd_multi_basic_pt3.cab"]);
    ASSERT_EQ(declared.size(), 3u);
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(h.events[i].psz1, declared[i - 1].first);
        EXPECT_EQ(h.events[i].cb, declared[i - 1].second) << declared[i - 1].first;
    }
}

TEST_F(FdiSetTest, AMissingNextCabinetIsAskedForAgainAFewTimesThenFails) {
    h.files.erase("set/cabd_multi_basic_pt2.cab");
    EXPECT_FALSE(h.copy("cabd_multi_basic_pt1.cab", "set/"));
    EXPECT_EQ(h.error().ErrorCode, FDIERROR_CABINET_NOT_FOUND);
    int asked = 0;
    for (const auto& e : h.events) {
        if (e.type != fdintNEXT_CABINET) continue;
        EXPECT_EQ(e.fdie, asked == 0 ? FDIERROR_NONE : FDIERROR_CABINET_NOT_FOUND);
        ++asked;
    }
    EXPECT_GT(asked, 1);
    EXPECT_LE(asked, 10);
}

TEST_F(FdiSetTest, ACabinetOutOfSequenceIsTheWrongCabinet) {
    h.files["set/cabd_multi_basic_pt2.cab"] = h.files["set/cabd_multi_basic_pt3.cab"];
    h.override = [](FDINotificationType type, FDINotification& n) -> std::optional<CabHandle> {
        if (type == fdintNEXT_CABINET && n.fdie != FDIERROR_NONE) return -1;
        return std::nullopt;
    };
    EXPECT_FALSE(h.copy("cabd_multi_basic_pt1.cab", "set/"));
    EXPECT_EQ(h.error().ErrorCode, FDIERROR_USER_ABORT);
    EXPECT_EQ(h.events.back().type, fdintNEXT_CABINET);
    EXPECT_EQ(h.events.back().fdie, FDIERROR_WRONG_CABINET);
}

TEST_F(FdiSetTest, TheHandlerMayPointToAnotherFolder) {
    PELMORA_NEEDS_PEER_TOOLS("cabextract");
    for (int i = 2; i <= 5; ++i) {
        std::string n = "cabd_multi_basic_pt" + std::to_string(i) + ".cab";
        h.files["other/" + n] = h.files["set/" + n];
        h.files.erase("set/" + n);
    }
    h.override = [](FDINotificationType type, FDINotification& n) -> std::optional<CabHandle> {
        if (type == fdintNEXT_CABINET) {
            std::strcpy(n.psz3, "other/");
            return 0;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(h.copy("cabd_multi_basic_pt1.cab", "set/"));
    EXPECT_EQ(h.outputs["test3.txt"], expected("test3.txt"));
}

// One member per pass, as the archive layer extracts: the later passes resume inside the
// folder, so the whole costs about what one pass over every member costs.
class FdiResumeTest : public ::testing::Test {
protected:
    void SetUp() override {
        PELMORA_NEEDS_PEER_TOOLS("gcab");
        for (int i = 0; i < kMembers; ++i)
            members.push_back(
                {"member" + std::to_string(i) + ".bin", testsupport::noise(100000, i)});
        auto path = testsupport::makeCabinet(temp.path() / "many.cab", members,
                                             testsupport::CabMaker::GcabMszip);
        h.files["many.cab"] = testsupport::readBytes(path.string());
    }
    static constexpr int kMembers = 24;
    ScratchFolder temp;
    std::vector<testsupport::CabMember> members;
    FdiHarness h;
};

TEST_F(FdiResumeTest, OnePassPerMemberReadsTheFolderAboutOnce) {
    ASSERT_TRUE(h.copy("many.cab"));
    const uint64_t onePass = h.bytesRead;
    for (int i = 0; i < kMembers; ++i) {
        h.wanted = {members[i].storedName};
        ASSERT_TRUE(h.copy("many.cab")) << i;
        EXPECT_EQ(h.outputs[members[i].storedName], members[i].bytes()) << i;
    }
    uint64_t perMemberPasses = h.bytesRead - onePass;
    // Decoding each folder from its start would read about twelve times as much.
    EXPECT_LT(perMemberPasses, onePass * 2) << "one pass read " << onePass;
}

TEST_F(FdiResumeTest, AnEarlierMemberOrAChangedCabinetIsDecodedAfresh) {
    h.wanted = {members[20].storedName};
    ASSERT_TRUE(h.copy("many.cab"));
    h.wanted = {members[3].storedName};
    ASSERT_TRUE(h.copy("many.cab"));
    EXPECT_EQ(h.outputs[members[3].storedName], members[3].bytes());

    // The same names and sizes with other contents, in place of the first cabinet.
    std::vector<testsupport::CabMember> other;
    for (int i = 0; i < kMembers; ++i)
        other.push_back({members[i].storedName, testsupport::sampleText(100000, i)});
    ScratchFolder otherTemp;
    auto path = testsupport::makeCabinet(otherTemp.path() / "many.cab", other,
                                         testsupport::CabMaker::GcabMszip);
    h.files["many.cab"] = testsupport::readBytes(path.string());
    h.wanted = {members[4].storedName};
    ASSERT_TRUE(h.copy("many.cab"));
    EXPECT_EQ(h.outputs[members[4].storedName], other[4].bytes());
}

// The directory of the cabinet read last is kept between passes, and taken again only for the
// same cabinet: a file of the same name and size whose directory differs (here a member of
// another name of the same length) is read afresh, and so is one of another size.
TEST_F(FdiResumeTest, AKeptDirectoryServesOnlyTheSameCabinet) {
    const auto passNames = [&] {
        EXPECT_TRUE(h.copy("many.cab"));
        std::vector<std::string> names;
        for (const auto& event : h.events)
            if (event.type == fdintCOPY_FILE) names.push_back(event.psz1);
        return names;
    };
    ASSERT_EQ(passNames().front(), members[0].storedName);
    ASSERT_EQ(passNames().front(), members[0].storedName);  // from the kept directory

    std::vector<testsupport::CabMember> renamed = members;
    renamed[0].storedName = "MEMBER0.bin";
    ScratchFolder otherTemp;
    auto path = testsupport::makeCabinet(otherTemp.path() / "many.cab", renamed,
                                         testsupport::CabMaker::GcabMszip);
    std::vector<uint8_t> bytes = testsupport::readBytes(path.string());
    ASSERT_EQ(bytes.size(), h.files["many.cab"].size());
    h.files["many.cab"] = bytes;
    EXPECT_EQ(passNames().front(), "MEMBER0.bin");

    renamed[0].storedName = "MEMBER0.binary";
    path = testsupport::makeCabinet(otherTemp.path() / "many.cab", renamed,
                                    testsupport::CabMaker::GcabMszip);
    h.files["many.cab"] = testsupport::readBytes(path.string());
    EXPECT_EQ(passNames().front(), "MEMBER0.binary");
}

}  // namespace

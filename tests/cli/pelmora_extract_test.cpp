// pelmora-extract end to end: packs written by cabtool, the program run as a process, and
// the files, messages and exit status it leaves.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/cabinet_maker.h"
#include "support/files.h"
#include "support/pack_fixture.h"
#include "support/process.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using clitest::runExtract;
using testsupport::CabMember;
using testsupport::filesUnder;
using testsupport::localTime;
using testsupport::makeCabinet;
using testsupport::readFile;
using testsupport::ScratchFolder;
using testsupport::writeFile;

// A theme pack as Windows writes them, with an odd member or two. The members carry their own
// times, so that what the program shows of them does not depend on the machine's clock.
const std::vector<CabMember> kAutumn = {
    {"Autumn.theme", "[Theme]\nDisplayName=Autumn\n", localTime(2020, 3, 4, 5, 6, 8)},
    {"DesktopBackground/img1.jpg", "first picture", localTime(2019, 10, 1, 8, 30, 0)},
    {"DesktopBackground/img2.PNG", "second picture", localTime(2020, 1, 1, 12, 0, 0)},
    {"DesktopBackground/deeper/IMG3.JPG", "third picture", localTime(2021, 11, 30, 23, 59, 58)},
};

// The content of the kAutumn member a file was extracted from, by the file's bare name.
std::string autumnContent(const fs::path& file) {
    for (const CabMember& member : kAutumn) {
        if (fs::path(member.storedName).filename() == file.filename()) return member.content;
    }
    ADD_FAILURE() << "no member of that name: " << file;
    return {};
}

struct ExtractCase {
    const char* title;
    std::vector<std::string> options;
    std::string folder;                 // where the files land, relative to the pack's folder
    std::vector<std::string> expected;  // files under it
};

class ExtractAutumn : public ::testing::TestWithParam<ExtractCase> {};

TEST_P(ExtractAutumn, WritesTheSelectedMembers) {
    const ExtractCase& c = GetParam();
    ScratchFolder scratch;
    makeCabinet(scratch / "Autumn.themepack", kAutumn);
    std::vector<std::string> args = c.options;
    args.push_back("Autumn.themepack");

    const auto result = runExtract(args, scratch.path());

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "") << "no bar without a terminal, and no failure";
    EXPECT_EQ(filesUnder(scratch / c.folder), c.expected);
    for (const std::string& file : c.expected)
        EXPECT_EQ(readFile(scratch / c.folder / file), autumnContent(file)) << file;
}

INSTANTIATE_TEST_SUITE_P(
    Options, ExtractAutumn,
    ::testing::Values(
        // Pictures of any letter case from any folder, by their bare names.
        ExtractCase{"Default", {}, "Autumn", {"IMG3.JPG", "img1.jpg", "img2.PNG"}},
        ExtractCase{
            "Every", {"-a"}, "Autumn", {"Autumn.theme", "IMG3.JPG", "img1.jpg", "img2.PNG"}},
        ExtractCase{"StoredFolders",
                    {"-p"},
                    "Autumn",
                    {"DesktopBackground/deeper/IMG3.JPG", "DesktopBackground/img1.jpg",
                     "DesktopBackground/img2.PNG"}},
        ExtractCase{"Mask", {"-m", "*.theme;*.png"}, "Autumn", {"Autumn.theme", "img2.PNG"}},
        ExtractCase{"TargetFolder",
                    {"-q", "-d", "out/new"},
                    "out/new",
                    {"Autumn/IMG3.JPG", "Autumn/img1.jpg", "Autumn/img2.PNG"}}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(PelmoraExtract, ContentIsExactAndTheLaterOfTwoSameNamesWins) {
    ScratchFolder scratch;
    makeCabinet(scratch / "a.b.deskthemepack",
                {{"one/same.jpg", "from the first folder"}, {"two/same.jpg", "from the second"}});
    const auto result = runExtract({"a.b.deskthemepack"}, scratch.path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(filesUnder(scratch / "a.b"), std::vector<std::string>{"same.jpg"});
    EXPECT_EQ(readFile(scratch / "a.b" / "same.jpg"), "from the second");
    EXPECT_EQ(result.out, "a.b.deskthemepack: 2 members extracted into a.b\n");
}

// A pack and its folder named in scripts the western code page lacks are found and read.
TEST(PelmoraExtract, PacksNamedInAnyScript) {
    ScratchFolder scratch;
    const fs::path folder = scratch / fs::path(u8"Caf\u00E9 \u6771\u4EAC");
    makeCabinet(folder / fs::path(u8"\u79CB.themepack"), kAutumn);

    const auto result = runExtract({"-q", "\u79CB.themepack"}, folder);

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(filesUnder(folder / fs::path(u8"\u79CB")),
              (std::vector<std::string>{"IMG3.JPG", "img1.jpg", "img2.PNG"}));
}

TEST(PelmoraExtract, ExtractingAgainReplacesEarlierCopies) {
    ScratchFolder scratch;
    makeCabinet(scratch / "Autumn.themepack", kAutumn);
    ASSERT_EQ(runExtract({"-q", "Autumn.themepack"}, scratch.path()).status, 0);
    writeFile(scratch / "Autumn" / "img1.jpg", "edited by the user");

    const auto again = runExtract({"-q", "Autumn.themepack"}, scratch.path());

    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(readFile(scratch / "Autumn" / "img1.jpg"), "first picture");
}

TEST(PelmoraExtract, EveryPackIsTriedAndEachFailureGetsOneLine) {
    ScratchFolder scratch;
    makeCabinet(scratch / "Good1.themepack", {{"g1.jpg", "good one"}});
    writeFile(scratch / "Broken.themepack", "this is not a cabinet, just text");
    makeCabinet(scratch / "Good2.themepack", {{"g2.png", "good two"}});

    const auto result =
        runExtract({"Good1.themepack", "Broken.themepack", "Missing.themepack", "Good2.themepack"},
                   scratch.path());

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(readFile(scratch / "Good1" / "g1.jpg"), "good one");
    EXPECT_EQ(readFile(scratch / "Good2" / "g2.png"), "good two");
    EXPECT_EQ(result.err,
              "pelmora-extract: Broken.themepack: Invalid file - not a cabinet file\n"
              "pelmora-extract: Missing.themepack: File not found\n");
    EXPECT_FALSE(fs::exists(scratch / "Broken")) << "no folder for a pack that is not one";
    EXPECT_FALSE(fs::exists(scratch / "Missing"));
}

TEST(PelmoraExtract, AMemberThatCannotBeWrittenIsNamedAndTheRestExtracted) {
    ScratchFolder scratch;
    makeCabinet(scratch / "Pack.themepack",
                {{"DesktopBackground/blocked.jpg", "cannot land"}, {"ok.png", "lands"}});
    // A folder where the member's file should go.
    fs::create_directories(scratch / "Pack" / "blocked.jpg" / "inside");

    const auto result = runExtract({"Pack.themepack"}, scratch.path());

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(readFile(scratch / "Pack" / "ok.png"), "lands");
    EXPECT_TRUE(fs::is_directory(scratch / "Pack" / "blocked.jpg" / "inside"));
    EXPECT_TRUE(
        result.err.starts_with("pelmora-extract: Pack.themepack: DesktopBackground\\blocked.jpg: "))
        << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(result.out, "Pack.themepack: 1 member extracted into Pack, 1 failed\n");
}

TEST(PelmoraExtract, ADamagedPackLeavesEarlierCopiesIntact) {
    ScratchFolder scratch;
    std::string picture;
    for (int i = 0; i < 20000; ++i) picture += "picture line " + std::to_string(i * 7919) + "\n";
    makeCabinet(scratch / "Pack.themepack", {{"big.jpg", picture}});
    ASSERT_EQ(runExtract({"-q", "Pack.themepack"}, scratch.path()).status, 0);
    ASSERT_EQ(readFile(scratch / "Pack" / "big.jpg"), picture);
    // Cut the pack in the middle of its compressed data.
    const std::string whole = readFile(scratch / "Pack.themepack");
    writeFile(scratch / "Pack.themepack", whole.substr(0, whole.size() / 2));

    const auto result = runExtract({"-q", "Pack.themepack"}, scratch.path());

    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("Pack.themepack"), std::string::npos) << result.err;
    EXPECT_EQ(readFile(scratch / "Pack" / "big.jpg"), picture);
    EXPECT_EQ(filesUnder(scratch / "Pack"), std::vector<std::string>{"big.jpg"})
        << "no partial file left beside it";
}

// A set of cabinets whose third one is missing: a.jpg lies wholly in the first, b.jpg runs from
// the second into the third, c.jpg and d.jpg lie beyond it.
class SetWithAMissingCabinet : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& [name, size] :
             {std::pair{"a.jpg", 20000}, {"b.jpg", 50000}, {"c.jpg", 20000}, {"d.jpg", 20000}}) {
            std::string content;
            for (int k = 0; k < size; ++k) content += static_cast<char>((k * 2654435761u) >> 9);
            writeFile(scratch / name, content);
            if (std::string(name) == "a.jpg") first = content;
        }
        ASSERT_EQ(testsupport::runCabtool(scratch.path(),
                                          "create -z none -s 30k set.cab a.jpg b.jpg c.jpg d.jpg"),
                  0);
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) fs::remove(scratch / name);
        ASSERT_TRUE(fs::exists(scratch / "set.c04"));
        fs::remove(scratch / "set.c02");
    }
    ScratchFolder scratch;
    std::string first;
    const std::string missing =
        "The next cabinet \"set.c02\" cannot be used: Cannot open file \"set.c02\". No such "
        "file or directory";
};

// What can be extracted is; the member that needs the missing cabinet fails alone, and the
// pack says that what the set holds from there on is missing.
TEST_F(SetWithAMissingCabinet, ExtractsWhatItCanAndNamesTheMissingCabinet) {
    const auto result = runExtract({"set.cab"}, scratch.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(filesUnder(scratch / "set"), std::vector<std::string>{"a.jpg"});
    EXPECT_EQ(readFile(scratch / "set" / "a.jpg"), first);
    EXPECT_EQ(result.out, "set.cab: 1 member extracted into set, 1 failed\n");
    EXPECT_EQ(result.err, "pelmora-extract: set.cab: b.jpg: " + missing +
                              "\npelmora-extract: set.cab: " + missing +
                              "; the members stored from there on are missing\n");
}

// Neither a listing nor a pack whose listed members match nothing passes for the whole set.
TEST_F(SetWithAMissingCabinet, NoListingOrEmptyPackHidesTheMissingCabinet) {
    const std::string packLine =
        "pelmora-extract: set.cab: " + missing + "; the members stored from there on are missing\n";
    const auto listing = runExtract({"-l", "set.cab"}, scratch.path());
    EXPECT_EQ(listing.status, 1);
    EXPECT_NE(listing.out.find("  a.jpg\n"), std::string::npos) << listing.out;
    EXPECT_NE(listing.out.find("  b.jpg\n"), std::string::npos) << listing.out;
    EXPECT_EQ(listing.err, packLine);

    const auto pictures = runExtract({"-m", "*.png", "set.cab"}, scratch.path());
    EXPECT_EQ(pictures.status, 1);
    EXPECT_EQ(pictures.err, packLine);
    EXPECT_FALSE(fs::exists(scratch / "set"));
}

TEST(PelmoraExtract, ListsMembersWithoutWritingAnything) {
    ScratchFolder scratch;
    makeCabinet(scratch / "Autumn.themepack", kAutumn);
    const auto result = runExtract({"-l", "Autumn.themepack"}, scratch.path());
    EXPECT_EQ(result.status, 0) << result.err;
    // The theme's name, then one line per member in stored order: size, local date and time,
    // stored name.
    EXPECT_EQ(result.out,
              "Autumn.themepack: Autumn\n"
              "        27  2020-03-04 05:06:08  Autumn.theme\n"
              "        13  2019-10-01 08:30:00  DesktopBackground\\img1.jpg\n"
              "        14  2020-01-01 12:00:00  DesktopBackground\\img2.PNG\n"
              "        13  2021-11-30 23:59:58  DesktopBackground\\deeper\\IMG3.JPG\n");
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(fs::exists(scratch / "Autumn"));
}

// A member whose name this platform cannot store fails alone, named with its control
// characters escaped, and the other members land.
TEST(PelmoraExtract, AMemberWithInvalidCharactersFailsAloneAndIsNamedSafely) {
    ScratchFolder scratch;
    makeCabinet(scratch / "Pack.themepack", {{"bad\x1b[31m.jpg", "refused"}, {"ok.png", "lands"}});

    const auto result = runExtract({"Pack.themepack"}, scratch.path());

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "pelmora-extract: Pack.themepack: bad\\x1b[31m.jpg: Invalid characters in path\n");
    EXPECT_EQ(result.out, "Pack.themepack: 1 member extracted into Pack, 1 failed\n");
    EXPECT_EQ(filesUnder(scratch / "Pack"), std::vector<std::string>{"ok.png"});
    EXPECT_EQ(readFile(scratch / "Pack" / "ok.png"), "lands");
}

TEST(PelmoraExtract, ListingEscapesControlCharactersInNames) {
    ScratchFolder scratch;
    makeCabinet(scratch / "Pack.themepack", {{"t\x1b]0;owned\x07.jpg", "x"}, {"plain.jpg", "y"}});
    const auto result = runExtract({"-l", "Pack.themepack"}, scratch.path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("  t\\x1b]0;owned\\x07.jpg\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("  plain.jpg\n"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(result.out.find('\x07'), std::string::npos);
}

// "|", "<", ">" and the double quote are ordinary characters in POSIX names: a pack, its
// folder and a target folder may hold them.
TEST(PelmoraExtract, WindowsOnlyCharactersAreOrdinaryOnPosix) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows cannot store these characters";
#endif
    ScratchFolder scratch;
    makeCabinet(scratch / "a|b.themepack", {{"p|q.jpg", "first"}, {"x/\"r<s>\".png", "second"}});

    const auto beside = runExtract({"-q", "a|b.themepack"}, scratch.path());
    EXPECT_EQ(beside.status, 0) << beside.err;
    EXPECT_EQ(filesUnder(scratch / "a|b"), (std::vector<std::string>{"\"r<s>\".png", "p|q.jpg"}));

    const auto target = runExtract({"-q", "-d", "out<\">", "a|b.themepack"}, scratch.path());
    EXPECT_EQ(target.status, 0) << target.err;
    EXPECT_EQ(readFile(scratch / "out<\">" / "a|b" / "p|q.jpg"), "first");
}

// A stored folder that is a symbolic link inside the target leads wherever the link points:
// its members are refused, and nothing is written there.
TEST(PelmoraExtract, StoredFoldersAreNotFollowedThroughLinks) {
    ScratchFolder scratch;
    makeCabinet(scratch / "Autumn.themepack", kAutumn);
    fs::create_directories(scratch / "Autumn");
    fs::create_directories(scratch / "elsewhere");
    fs::create_directory_symlink(scratch / "elsewhere", scratch / "Autumn" / "DesktopBackground");

    const auto result = runExtract({"-a", "-p", "Autumn.themepack"}, scratch.path());

    EXPECT_EQ(result.status, 1);
    for (const char* member : {"DesktopBackground\\img1.jpg", "DesktopBackground\\img2.PNG",
                               "DesktopBackground\\deeper\\IMG3.JPG"}) {
        EXPECT_NE(result.err.find(std::string("Autumn.themepack: ") + member +
                                  ": Stored name passes through a symbolic link\n"),
                  std::string::npos)
            << result.err;
    }
    EXPECT_TRUE(fs::is_empty(scratch / "elsewhere"));
    EXPECT_EQ(readFile(scratch / "Autumn" / "Autumn.theme"), kAutumn[0].content);
}

// A member whose own file exists as a symbolic link replaces the link: the file the link points
// to, beside the target or anywhere else, keeps its bytes, and a dangling link makes no file
// where it points.
struct LinkedFileCase {
    const char* title;
    std::vector<std::string> options;
    std::string linked;    // the member's file, relative to the pack's folder, made a link
    std::string dangling;  // another member's file, made a link to nowhere
};

class MemberOverALink : public ::testing::TestWithParam<LinkedFileCase> {};

TEST_P(MemberOverALink, ReplacesTheLinkNotWhatItPointsTo) {
    const LinkedFileCase& c = GetParam();
    ScratchFolder scratch;
    makeCabinet(scratch / "Autumn.themepack", kAutumn);
    writeFile(scratch / "elsewhere" / "precious.jpg", "the user's own picture");
    fs::create_directories((scratch / "Autumn" / c.linked).parent_path());
    fs::create_symlink(scratch / "elsewhere" / "precious.jpg", scratch / "Autumn" / c.linked);
    fs::create_symlink(scratch / "elsewhere" / "nowhere.jpg", scratch / "Autumn" / c.dangling);
    std::vector<std::string> args = c.options;
    args.push_back("Autumn.themepack");

    const auto result = runExtract(args, scratch.path());

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readFile(scratch / "elsewhere" / "precious.jpg"), "the user's own picture");
    EXPECT_EQ(filesUnder(scratch / "elsewhere"), std::vector<std::string>{"precious.jpg"});
    for (const std::string& file : {c.linked, c.dangling}) {
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status(scratch / "Autumn" / file))) << file;
        EXPECT_EQ(readFile(scratch / "Autumn" / file), autumnContent(file)) << file;
    }
}

INSTANTIATE_TEST_SUITE_P(Options, MemberOverALink,
                         ::testing::Values(LinkedFileCase{"BareNames", {}, "img1.jpg", "img2.PNG"},
                                           LinkedFileCase{"StoredFolders",
                                                          {"-p"},
                                                          "DesktopBackground/deeper/IMG3.JPG",
                                                          "DesktopBackground/img1.jpg"}),
                         [](const auto& info) { return std::string(info.param.title); });

// The sample pack that comes with the sources gives the three pictures its README names.
TEST(PelmoraExtract, TheSamplePackGivesItsThreePictures) {
    ScratchFolder scratch;
    fs::copy_file(PELMORA_SOURCE_DIR "/samples/Autumn.themepack", scratch / "Autumn.themepack");

    const auto result = runExtract({"Autumn.themepack"}, scratch.path());

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Autumn.themepack: 3 members extracted into Autumn\n");
    EXPECT_EQ(filesUnder(scratch / "Autumn"),
              (std::vector<std::string>{"img1.jpg", "img2.PNG", "img3.jpg"}));
    for (const auto& file : filesUnder(scratch / "Autumn"))
        EXPECT_FALSE(readFile(scratch / "Autumn" / file).empty()) << file;
}

#ifndef _WIN32
// The program carries its cabinet library: copied on its own into an empty folder, with no
// library folder beside it, it still extracts.
TEST(PelmoraExtract, TheProgramNeedsNothingBesideIt) {
    ScratchFolder scratch;
    makeCabinet(scratch / "Autumn.themepack", kAutumn);
    fs::create_directory(scratch / "alone");
    fs::copy_file(testsupport::builtProgram("pelmora-extract"), scratch / "alone/pelmora-extract");

    const auto result = testsupport::runCaptured(
        "cd '" + scratch.path().string() +
        "' && env -u PELMORA_CABINET_LIBRARY alone/pelmora-extract -q Autumn.themepack");

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(filesUnder(scratch / "Autumn"),
              (std::vector<std::string>{"IMG3.JPG", "img1.jpg", "img2.PNG"}));
}
#endif

TEST(PelmoraExtract, UsageHelpAndVersion) {
    ScratchFolder scratch;
    const auto misuse = runExtract({"-x", "A.themepack"}, scratch.path());
    EXPECT_EQ(misuse.status, 2);
    EXPECT_EQ(misuse.err,
              "pelmora-extract: unknown option -x\n"
              "usage: pelmora-extract [-d DIR] [-m MASK] [-a] [-p] [-q] [-j N]\n"
              "                       [-l | -b [--desktop LIST] [--slideshow NAME]] PACK...\n"
              "       pelmora-extract --forget [-q] PACK...\n"
              "       pelmora-extract --spotlight [-q]\n");
    EXPECT_EQ(runExtract({}, scratch.path()).status, 2);

    const auto help = runExtract({"--help"}, scratch.path());
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("usage: pelmora-extract")) << help.out;

    const auto version = runExtract({"--version"}, scratch.path());
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "pelmora-extract " PELMORA_TEST_VERSION "\n");
}

}  // namespace

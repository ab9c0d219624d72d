#include "archive/components/ab_pack_extraction.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../../util/support/symbolic_links.h"
#include "archive/core/ab_exceptions.h"
#include "archive/core/ab_file_system.h"
#include "support/cabinet_maker.h"
#include "support/files.h"
#include "support/scratch_folder.h"
#include "util/errors.h"
#include "util/path_style.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// The code of the archive error fn raises; nullopt when it raises nothing.
std::optional<int32_t> raisedCode(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const EAbException& e) {
        return e.ErrorCode;
    }
    return std::nullopt;
}

constexpr int32_t kNotFound = 21;
constexpr int32_t kNotACabinet = 64;

struct PackCase {
    const char* label;
    // Makes the pack in the folder and answers its path.
    std::function<fs::path(const fs::path& folder)> make;
    std::optional<int32_t> checked;  // what CheckPackIsCabinet raises
    int32_t raised;                  // what RaiseNotACabinet raises
};

class PackDiagnosisTest : public ::testing::TestWithParam<PackCase> {
protected:
    ScratchFolder folder;
};

TEST_P(PackDiagnosisTest, TellsAMissingPackFromOneThatIsNoCabinet) {
    const auto& c = GetParam();
    const std::u16string pack = u16(c.make(folder.path()));
    EXPECT_EQ(raisedCode([&] { CheckPackIsCabinet(pack); }), c.checked);
    EXPECT_EQ(raisedCode([&] { RaiseNotACabinet(pack); }), c.raised);
}

INSTANTIATE_TEST_SUITE_P(
    Packs, PackDiagnosisTest,
    ::testing::Values(PackCase{"Missing", [](const fs::path& f) { return f / "Missing.themepack"; },
                               kNotFound, kNotFound},
                      PackCase{
                          "MissingInAMissingFolder",
                          [](const fs::path& f) { return f / "nowhere" / "Missing.themepack"; },
                          kNotFound, kNotFound},
                      PackCase{"PlainText",
                               [](const fs::path& f) {
                                   writeFile(f / "Broken.themepack",
                                             std::string("plain text, not a cabinet"));
                                   return f / "Broken.themepack";
                               },
                               kNotACabinet, kNotACabinet},
                      PackCase{"AFolder",
                               [](const fs::path& f) {
                                   fs::create_directory(f / "Folder.themepack");
                                   return f / "Folder.themepack";
                               },
                               kNotACabinet, kNotACabinet},
                      // A good pack passes the check; the extractor that could not open it still
                      // gets the one answer a user can act on.
                      PackCase{"GoodPack",
                               [](const fs::path& f) {
                                   return makeCabinet(f / "Autumn.themepack", themePackMembers(),
                                                      CabMaker::GcabMszip);
                               },
                               std::nullopt, kNotACabinet}),
    [](const auto& info) { return std::string(info.param.label); });

// Base and name as the system joins them.
std::u16string joined(const std::u16string& base, const std::u16string& name) {
    return base + pathSeparator(NativePathStyle) + name;
}

struct TargetCase {
    const char16_t* pack;
    const char16_t* root;
    std::u16string target;
};

class PackTargetFolderTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(PackTargetFolderTest, NamesTheFolderAfterThePack) {
    const auto& c = GetParam();
    EXPECT_EQ(PackTargetFolder(c.pack, c.root), c.target);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PackTargetFolderTest,
    ::testing::Values(
        // Beside the pack.
        TargetCase{u"/packs/Autumn.themepack", u"", u"/packs/Autumn"},
        TargetCase{u"/packs/a.b.deskthemepack", u"", u"/packs/a.b"},
        TargetCase{u"/pa.cks/Autumn", u"", u"/pa.cks/Autumn"},
        TargetCase{u"Autumn.themepack", u"", u"Autumn"},
        // A name that would be the folder itself or its parent is none.
        TargetCase{u"/packs/.themepack", u"", u"/packs/_"}, TargetCase{u".themepack", u"", u"_"},
        TargetCase{u"/packs/...themepack", u"", u"/packs/_"},
        TargetCase{u"/packs/.themepack", u"/out", joined(u"/out", u"_")},
        TargetCase{u"/packs/..themepack", u"/out", joined(u"/out", u"_")},
        // Inside the folder the run was given.
        TargetCase{u"/packs/Autumn.themepack", u"/out", joined(u"/out", u"Autumn")},
        TargetCase{u"/packs/Autumn.themepack", u"/out/", u"/out/Autumn"},
        TargetCase{u"../packs/Winter.deskthemepack", u"out", joined(u"out", u"Winter")}));

// The name of a pack's folder, as each system reads names: Windows drops trailing dots and
// spaces and takes some names for devices.
struct FolderNameCase {
    const char16_t* pack;
    const char16_t* onWindows;
    const char16_t* onPosix;
};

class PackFolderNameTest : public ::testing::TestWithParam<FolderNameCase> {};

TEST_P(PackFolderNameTest, NamesAFolderOfItsOwn) {
    const auto& c = GetParam();
    EXPECT_EQ(PackFolderName(c.pack, PathStyle::Windows), c.onWindows);
    EXPECT_EQ(PackFolderName(c.pack, PathStyle::Posix), c.onPosix);
}

INSTANTIATE_TEST_SUITE_P(
    Names, PackFolderNameTest,
    ::testing::Values(FolderNameCase{u"Autumn.themepack", u"Autumn", u"Autumn"},
                      FolderNameCase{u"a.b.deskthemepack", u"a.b", u"a.b"},
                      FolderNameCase{u"Autumn", u"Autumn", u"Autumn"},
                      FolderNameCase{u".themepack", u"_", u"_"},
                      FolderNameCase{u"..themepack", u"_", u"_"},
                      FolderNameCase{u"...themepack", u"_", u"_"},
                      FolderNameCase{u"....themepack", u"_", u"..."},
                      FolderNameCase{u"Autumn..themepack", u"Autumn", u"Autumn."},
                      FolderNameCase{u"Autumn . .themepack", u"Autumn", u"Autumn . "},
                      FolderNameCase{u" .themepack", u"_", u" "},
                      FolderNameCase{u".hidden.themepack", u".hidden", u".hidden"},
                      FolderNameCase{u"CON.themepack", u"_CON", u"CON"},
                      FolderNameCase{u"nul.txt.themepack", u"_nul.txt", u"nul.txt"},
                      FolderNameCase{u"Com1 .themepack", u"_Com1", u"Com1 "},
                      FolderNameCase{u"LPT\u00B9.themepack", u"_LPT\u00B9", u"LPT\u00B9"},
                      FolderNameCase{u"CONSOLE.themepack", u"CONSOLE", u"CONSOLE"},
                      FolderNameCase{u"COM10.themepack", u"COM10", u"COM10"}));

TEST(PackTargetFolderRootTest, RefusesARootThatCannotBeAPath) {
    EXPECT_THROW(PackTargetFolder(u"/packs/Autumn.themepack", u"/o\x01ut"), EInvalidPathChars);
}

struct FolderCase {
    const char* label;
    const char* folder;                                   // below the scratch folder
    std::function<void(const fs::path& scratch)> before;  // what is there already
    std::optional<bool> made;                             // nullopt: raises
    const char* kept = nullptr;  // a file in the way, which must keep its content
};

class CreatePackFolderTest : public ::testing::TestWithParam<FolderCase> {
protected:
    ScratchFolder scratch;
};

TEST_P(CreatePackFolderTest, MakesWhatIsMissingAndNothingElse) {
    const auto& c = GetParam();
    if (c.before) c.before(scratch.path());
    const fs::path folder = scratch / c.folder;
    if (!c.made) {
        EXPECT_THROW(CreatePackFolder(u16(folder)), EInOutError);
        const auto bytes = readFile(scratch / c.kept);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "keep me");
        return;
    }
    EXPECT_EQ(CreatePackFolder(u16(folder)), *c.made);
    EXPECT_TRUE(fs::is_directory(folder));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, CreatePackFolderTest,
    ::testing::Values(
        FolderCase{"Missing", "Autumn", nullptr, true},
        FolderCase{"MissingWithItsParents", "a/b/Autumn", nullptr, true},
        FolderCase{"ThereAlready", "Autumn",
                   [](const fs::path& s) { fs::create_directory(s / "Autumn"); }, false},
        FolderCase{"NameTakenByAFile", "Autumn",
                   [](const fs::path& s) { writeFile(s / "Autumn", std::string("keep me")); },
                   std::nullopt, "Autumn"},
        FolderCase{"ParentIsAFile", "a/Autumn",
                   [](const fs::path& s) { writeFile(s / "a", std::string("keep me")); },
                   std::nullopt, "a"}),
    [](const auto& info) { return std::string(info.param.label); });

// A relative folder is made from its first element on, as a run given "-d out/themes" from
// the current folder needs.
TEST(CreatePackFolderRelativeTest, MakesEveryFolderOfARelativePath) {
    ScratchFolder scratch;
    const fs::path before = fs::current_path();
    fs::current_path(scratch.path());
    bool made = false;
    try {
        made = CreatePackFolder(joined(joined(u"out", u"themes"), u"Autumn"));
    } catch (...) {
        fs::current_path(before);
        FAIL() << "a relative folder could not be made";
    }
    fs::current_path(before);
    EXPECT_TRUE(made);
    EXPECT_TRUE(fs::is_directory(scratch / "out" / "themes" / "Autumn"));
}

}  // namespace

namespace {

// A run's pack folders, handed out inside "out" of a scratch folder where the user may have
// folders and files already.
struct ClaimCase {
    const char* title;
    std::vector<std::string> before;   // files there already (each holding "user's"), "/" paths
    std::vector<std::string> packs;    // in the run's order; the packs need not exist
    std::vector<std::string> onPosix;  // the folder each pack gets, below "out"
    std::vector<std::string> onWindows;
};

class PackFoldersTest : public ::testing::TestWithParam<ClaimCase> {
protected:
    ScratchFolder scratch;
};

// Every folder below root, as "/" paths relative to it.
std::set<std::string> foldersUnder(const fs::path& root) {
    std::set<std::string> folders;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_directory())
            folders.insert(entry.path().lexically_relative(root).generic_string());
    return folders;
}

TEST_P(PackFoldersTest, EachPackGetsAFolderOfItsOwnInsideTheTarget) {
    const auto& c = GetParam();
    for (const std::string& file : c.before) writeFile(scratch / utf8Path(file), "user's");
    std::set<std::string> folders = foldersUnder(scratch.path());
    folders.insert("out");
#ifdef _WIN32
    const std::vector<std::string>& expected = c.onWindows;
#else
    const std::vector<std::string>& expected = c.onPosix;
#endif
    ASSERT_EQ(c.packs.size(), expected.size());

    TPackFolders run;
    for (size_t i = 0; i < c.packs.size(); ++i) {
        SCOPED_TRACE(c.packs[i]);
        const std::u16string folder =
            run.Claim(u16(scratch / "packs" / utf8Path(c.packs[i])), u16(scratch / "out"));
        EXPECT_EQ(folder, u16(scratch / "out" / utf8Path(expected[i])));
        EXPECT_TRUE(fs::is_directory(toFsPath(folder)));
        folders.insert("out/" + expected[i]);
    }
    // Nothing made anywhere else (beside "out", above it), and the user's files as they were.
    EXPECT_EQ(foldersUnder(scratch.path()), folders);
    for (const std::string& file : c.before)
        EXPECT_EQ(readFile(scratch / utf8Path(file)), "user's") << file;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, PackFoldersTest,
    ::testing::Values(
        ClaimCase{"DotNames",
                  {"out (2)/keep.jpg", "keep.jpg"},
                  {".themepack", "..themepack", "...themepack"},
                  {"_", "_ (2)", "_ (3)"},
                  {"_", "_ (2)", "_ (3)"}},
        ClaimCase{"FourDots", {}, {"....themepack"}, {"..."}, {"_"}},
        // Windows reads these three names as one; a POSIX file system does not. (The first two
        // lie in folders of their own: in one folder Windows would see one pack twice.)
        ClaimCase{"CaseTwins",
                  {},
                  {"a/Autumn.themepack", "b/autumn.themepack", "a/Autumn..themepack"},
                  {"Autumn", "autumn", "Autumn."},
                  {"Autumn", "autumn (2)", "Autumn (3)"}},
        ClaimCase{"TrailingSpaces",
                  {},
                  {"Autumn.themepack", "Autumn .themepack", "Autumn. .themepack"},
                  {"Autumn", "Autumn ", "Autumn. "},
                  {"Autumn", "Autumn (2)", "Autumn (3)"}},
        ClaimCase{"DeviceNames",
                  {},
                  {"CON.themepack", "nul.txt.themepack"},
                  {"CON", "nul.txt"},
                  {"_CON", "_nul.txt"}},
        // A later pack never writes into a folder the run did not make.
        ClaimCase{"UserFolderInTheWay",
                  {"out/Autumn (2)/keep.jpg"},
                  {"a/Autumn.themepack", "b/Autumn.themepack", "c/Autumn.themepack"},
                  {"Autumn", "Autumn (3)", "Autumn (4)"},
                  {"Autumn", "Autumn (3)", "Autumn (4)"}},
        // The first pack of a name may use an existing folder of that name, as a second run
        // of the same command does.
        ClaimCase{"ExistingFolderServesTheFirstOnly",
                  {"out/Autumn/keep.jpg"},
                  {"a/Autumn.themepack", "b/Autumn.themepack"},
                  {"Autumn", "Autumn (2)"},
                  {"Autumn", "Autumn (2)"}},
        ClaimCase{
            "FileInTheWay", {"out/Autumn"}, {"a/Autumn.themepack"}, {"Autumn (2)"}, {"Autumn (2)"}},
        ClaimCase{"SamePackAgain",
                  {},
                  {"a/Autumn.themepack", "b/Autumn.themepack", "a/Autumn.themepack"},
                  {"Autumn", "Autumn (2)", "Autumn"},
                  {"Autumn", "Autumn (2)", "Autumn"}},
        ClaimCase{"NameOfANumberedFolder",
                  {},
                  {"a/Autumn.themepack", "b/Autumn.themepack", "Autumn (2).themepack"},
                  {"Autumn", "Autumn (2)", "Autumn (2) (2)"},
                  {"Autumn", "Autumn (2)", "Autumn (2) (2)"}}),
    [](const auto& info) { return std::string(info.param.title); });

// A folder the run made and the pack left empty goes; anything else stays. The name stays its
// pack's: the next pack of the name still gets a number, the same pack its folder again.
TEST(PackFoldersReleaseTest, TakesAwayOnlyAnEmptyFolderItMade) {
    ScratchFolder scratch;
    writeFile(scratch / "out" / "Kept" / "user.jpg", "user's");
    fs::create_directories(scratch / "out" / "Empty");
    const std::u16string out = u16(scratch / "out");
    TPackFolders run;

    const std::u16string failed = run.Claim(u16(scratch / "a" / "Autumn.themepack"), out);
    run.Release(failed);
    EXPECT_FALSE(fs::exists(toFsPath(failed)));

    const std::u16string written = run.Claim(u16(scratch / "b" / "Autumn.themepack"), out);
    EXPECT_EQ(written, u16(scratch / "out" / "Autumn (2)"));
    writeFile(toFsPath(written) / "img1.jpg", "extracted");
    run.Release(written);
    EXPECT_EQ(readFile(toFsPath(written) / "img1.jpg"), "extracted");

    EXPECT_EQ(run.Claim(u16(scratch / "a" / "Autumn.themepack"), out), failed);
    EXPECT_TRUE(fs::is_directory(toFsPath(failed)));

    for (const char* existing : {"Kept", "Empty"}) {
        const std::u16string folder =
            run.Claim(u16(scratch / "c" / (std::string(existing) + ".themepack")), out);
        EXPECT_EQ(folder, u16(scratch / "out" / existing));
        run.Release(folder);
        EXPECT_TRUE(fs::is_directory(toFsPath(folder))) << existing;
    }
    EXPECT_EQ(readFile(scratch / "out" / "Kept" / "user.jpg"), "user's");
}

// The same folder reached by another spelling (here through a link to the target; on a FAT
// disk or on Windows by letter case or a short name) is still the folder of the pack that got
// it first.
TEST(PackFoldersIdentityTest, AFolderReachedAnotherWayIsNotHandedOutTwice) {
    ScratchFolder scratch;
    fs::create_directories(scratch / "out");
    if (!testsupport::makeSymbolicLink(scratch / "out", scratch / "link", true))
        GTEST_SKIP() << testsupport::kNoSymbolicLinks;
    TPackFolders run;
    const std::u16string first =
        run.Claim(u16(scratch / "a" / "Autumn.themepack"), u16(scratch / "out"));
    EXPECT_EQ(first, u16(scratch / "out" / "Autumn"));
    EXPECT_EQ(run.Claim(u16(scratch / "b" / "Autumn.themepack"), u16(scratch / "link")),
              u16(scratch / "link" / "Autumn (2)"));
}

}  // namespace

// A pack named twice in a run whose packs are extracted at once: the second claim of its folder
// returns only once the first is released, so that the two never write into the folder at the
// same time; the folder the first one left empty and took away is there again for the second.
TEST(PackFoldersAcrossThreads, APackNamedAgainWaitsForTheEarlierClaim) {
    ScratchFolder scratch;
    const std::u16string pack = u16(scratch / "Autumn.themepack");
    TPackFolders run;
    std::atomic<bool> released{false};
    std::optional<TPackFolderClaim> first;
    first.emplace(run, pack);
    std::u16string second;
    bool secondCameAfterRelease = false;
    std::thread other([&] {
        const TPackFolderClaim claim(run, pack);
        secondCameAfterRelease = released.load();
        second = claim.Folder();
        EXPECT_TRUE(fs::is_directory(toFsPath(second)));
    });
    // Time for the other thread to come to its claim; were it not held back, it would return
    // before the release below.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    released = true;
    first.reset();  // empty: taken away
    other.join();
    EXPECT_TRUE(secondCameAfterRelease);
    EXPECT_EQ(second, u16(scratch / "Autumn"));
}

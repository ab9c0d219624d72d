#include "archive/components/ab_pack_extraction.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "archive/core/ab_exceptions.h"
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
        TargetCase{u"/packs/.themepack", u"", u"/packs/"}, TargetCase{u".themepack", u"", u"."},
        // Inside the folder the run was given.
        TargetCase{u"/packs/Autumn.themepack", u"/out", joined(u"/out", u"Autumn")},
        TargetCase{u"/packs/Autumn.themepack", u"/out/", u"/out/Autumn"},
        TargetCase{u"../packs/Winter.deskthemepack", u"out", joined(u"out", u"Winter")}));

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

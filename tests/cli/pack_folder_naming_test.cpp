// pelmora-extract and the names of the packs' folders: a name that is only dots, and folders
// of the user's that share a pack's name, never let a pack write outside its own folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/cabinet_maker.h"
#include "support/files.h"
#include "support/pack_fixture.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using clitest::runExtract;
using testsupport::filesUnder;
using testsupport::makeCabinet;
using testsupport::readFile;
using testsupport::ScratchFolder;
using testsupport::writeFile;

struct NamingCase {
    const char* title;
    std::vector<std::string> options;        // before the packs
    std::vector<std::string> packs;          // each holds img1.jpg, whose content is its path
    std::vector<std::string> userFiles;      // there before the run, each holding "user's"
    std::map<std::string, std::string> out;  // every file but the packs afterwards: its pack
};

class PackFolderNaming : public ::testing::TestWithParam<NamingCase> {};

TEST_P(PackFolderNaming, EveryPackWritesIntoAFolderOfItsOwn) {
    const NamingCase& c = GetParam();
    ScratchFolder scratch;
    std::vector<std::string> args = c.options;
    for (const std::string& pack : c.packs) {
        makeCabinet(scratch / pack, {{"DesktopBackground/img1.jpg", pack}});
        args.push_back(pack);
    }
    for (const std::string& file : c.userFiles) writeFile(scratch / file, "user's");

    const auto result = runExtract(args, scratch.path());

    EXPECT_EQ(result.status, 0) << result.err;
    std::map<std::string, std::string> files;
    for (const std::string& file : filesUnder(scratch.path()))
        if (!file.ends_with(".themepack")) files[file] = readFile(scratch / file);
    std::map<std::string, std::string> expected = c.out;
    for (const std::string& file : c.userFiles) expected[file] = "user's";
    EXPECT_EQ(files, expected) << result.out;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, PackFolderNaming,
    ::testing::Values(
        // Names of dots would be the target itself, its parent, or a folder beside it.
        NamingCase{"DotNamesInsideTheTarget",
                   {"-d", "out"},
                   {"packs/.themepack", "packs/..themepack", "packs/...themepack"},
                   {"out (2)/img1.jpg", "out/img1.jpg", "img1.jpg"},
                   {{"out/_/img1.jpg", "packs/.themepack"},
                    {"out/_ (2)/img1.jpg", "packs/..themepack"},
                    {"out/_ (3)/img1.jpg", "packs/...themepack"}}},
        NamingCase{"DotNamesBesideThePacks",
                   {},
                   {"packs/.themepack", "packs/..themepack", "packs/...themepack"},
                   {"packs (2)/img1.jpg", "img1.jpg"},
                   {{"packs/_/img1.jpg", "packs/.themepack"},
                    {"packs/_ (2)/img1.jpg", "packs/..themepack"},
                    {"packs/_ (3)/img1.jpg", "packs/...themepack"}}},
        // A user's folder that looks like one of the run's numbered folders is not one.
        NamingCase{"UserFolderOfANumberedName",
                   {"-d", "out"},
                   {"a/Autumn.themepack", "b/Autumn.themepack", "c/Autumn.themepack"},
                   {"out/Autumn (2)/img1.jpg"},
                   {{"out/Autumn/img1.jpg", "a/Autumn.themepack"},
                    {"out/Autumn (3)/img1.jpg", "b/Autumn.themepack"},
                    {"out/Autumn (4)/img1.jpg", "c/Autumn.themepack"}}},
        // The first pack of a name still extracts into the folder of its name, replacing
        // files of the same name, as a second run of the same command does.
        NamingCase{"ExistingFolderOfTheFirstPack",
                   {"-d", "out"},
                   {"a/Autumn.themepack", "b/Autumn.themepack"},
                   {"out/Autumn/other.jpg"},
                   {{"out/Autumn/img1.jpg", "a/Autumn.themepack"},
                    {"out/Autumn (2)/img1.jpg", "b/Autumn.themepack"}}}),
    [](const auto& info) { return std::string(info.param.title); });

}  // namespace

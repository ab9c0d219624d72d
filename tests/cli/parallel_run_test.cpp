// pelmora-extract extracting several packs at once: whatever the number of workers, a run
// prints the same lines in the same order, names the same folders ("(N)" in command-line
// order), leaves the same files and ends with the same status as a run of one pack after
// the other.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/cabinet_maker.h"
#include "support/files.h"
#include "support/pack_fixture.h"
#include "support/scratch_folder.h"
#include "support/zero_pack.h"

namespace {

namespace fs = std::filesystem;
using clitest::runExtract;
using testsupport::CabMember;
using testsupport::makeCabinet;
using testsupport::readFile;
using testsupport::ScratchFolder;
using testsupport::writeFile;

enum class Pack {
    kPictures,  // two pictures and a theme file, their bytes naming the pack
    kSlow,      // one member of 16 MB: finishes well after the small packs behind it
    // a picture of 16 MB stored before the theme file, which -b reads before the pack claims
    // its folder: the packs behind it come to their claims first
    kSlowTheme,
    kThemeOnly,    // nothing to extract
    kNotACabinet,  // fails whole
    kMissing,      // not there at all
};

struct PackSpec {
    const char* path;
    Pack kind = Pack::kPictures;
};

struct ParallelCase {
    const char* title;
    std::vector<std::string> options;  // before the packs
    std::vector<PackSpec> packs;
    std::vector<std::string> folders = {};  // made before the run (a folder in a member's place
                                            // makes that member fail)
};

void makePack(const fs::path& path, Pack kind) {
    fs::create_directories(path.parent_path());
    const std::string name = path.filename().string();
    const std::string theme = "[Theme]\r\nDisplayName=Theme of " + name +
                              "\r\n[Control Panel\\Desktop]\r\nWallpaper=%ThemeDir%"
                              "DesktopBackground\\img1.jpg\r\n";
    switch (kind) {
        case Pack::kPictures:
            makeCabinet(path, {{"DesktopBackground/img1.jpg", "one of " + path.string()},
                               {"DesktopBackground/img2.jpg", "two of " + path.string()},
                               {name + ".theme", theme}});
            break;
        case Pack::kSlow:
            clitest::makeZeroPack(path, 1, 512);
            break;
        case Pack::kSlowTheme:
            makeCabinet(path,
                        {{"DesktopBackground/img1.jpg", std::string(16 << 20, '\0')},
                         {name + ".theme", theme}},
                        testsupport::CabMaker::GcabMszip);
            break;
        case Pack::kThemeOnly:
            makeCabinet(path, {{name + ".theme", theme}});
            break;
        case Pack::kNotACabinet:
            writeFile(path, "not a cabinet at all");
            break;
        case Pack::kMissing:
            break;
    }
}

// Every entry under the folder, folders marked with a trailing "/", with the bytes of each
// file (of a large one, its size and a hash, so that a difference stays readable): what a
// run leaves behind, empty folders included.
std::map<std::string, std::string> treeOf(const fs::path& folder) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).generic_string();
        if (entry.is_directory()) {
            tree[name + "/"] = "";
            continue;
        }
        std::string bytes = readFile(entry.path());
        if (bytes.size() > 4096)
            bytes = std::to_string(bytes.size()) + " bytes, hash " +
                    std::to_string(std::hash<std::string>()(bytes));
        tree[name] = std::move(bytes);
    }
    return tree;
}

struct RunResult {
    int status;
    std::string out;
    std::string err;
    std::map<std::string, std::string> tree;
};

class ParallelRun : public ::testing::TestWithParam<ParallelCase> {};

TEST_P(ParallelRun, GivesWhatOneWorkerGives) {
    const ParallelCase& c = GetParam();
    ScratchFolder scratch;
    const fs::path original = scratch / "original";
    for (const PackSpec& pack : c.packs) makePack(original / pack.path, pack.kind);
    for (const std::string& folder : c.folders) fs::create_directories(original / folder);
    fs::create_directories(original);

    // Each run starts from the same files in the same place, so that every path it prints or
    // registers is the same too.
    const fs::path work = fs::canonical(scratch.path()) / "work";
    const std::vector<std::string> environment = {
        "-XDG_CURRENT_DESKTOP", "XDG_DATA_HOME=" + (work / "data").string(),
        "XDG_CONFIG_HOME=" + (work / "config").string(), "HOME=" + (work / "home").string()};
    auto run = [&](const char* jobs) {
        fs::remove_all(work);
        fs::copy(original, work, fs::copy_options::recursive);
        std::vector<std::string> args = {"-j", jobs};
        args.insert(args.end(), c.options.begin(), c.options.end());
        for (const PackSpec& pack : c.packs) args.push_back(pack.path);
        const auto result = runExtract(args, work, environment);
        return RunResult{result.status, result.out, result.err, treeOf(work)};
    };
    const RunResult one = run("1");
    for (const char* jobs : {"2", "4"}) {
        const RunResult several = run(jobs);
        EXPECT_EQ(several.status, one.status) << "-j " << jobs;
        EXPECT_EQ(several.out, one.out) << "-j " << jobs;
        EXPECT_EQ(several.err, one.err) << "-j " << jobs;
        EXPECT_EQ(several.tree, one.tree) << "-j " << jobs;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ParallelRun,
    ::testing::Values(
        // The slow pack first: the packs behind it are done long before it.
        ParallelCase{"ManyPacksOfOneName",
                     {"-d", "out"},
                     {{"a/Autumn.themepack", Pack::kSlow},
                      {"b/Autumn.themepack"},
                      {"c/Autumn.deskthemepack"},
                      {"d/Autumn.themepack"},
                      {"e/Autumn.themepack"},
                      {"f/Autumn.themepack"},
                      {"g/Autumn.themepack"}},
                     {"out/Autumn (3)"}},
        ParallelCase{"BrokenMissingAndFailingPacks",
                     {"-d", "out"},
                     {{"Slow.themepack", Pack::kSlow},
                      {"Broken.themepack", Pack::kNotACabinet},
                      {"Missing.themepack", Pack::kMissing},
                      {"Fails.themepack"},
                      {"Theme.themepack", Pack::kThemeOnly},
                      {"Good.themepack"}},
                     {"out/Fails/img1.jpg"}},
        ParallelCase{"QuietBesideThePacks",
                     {"-q"},
                     {{"Slow.themepack", Pack::kSlow},
                      {"Broken.themepack", Pack::kNotACabinet},
                      {"Fails.themepack"},
                      {"Good.themepack"}},
                     {"Fails/img2.jpg"}},
        // The same pack twice, around others: the second goes into the first one's folder,
        // once the first is done with it.
        ParallelCase{"APackNamedTwice",
                     {"-d", "out"},
                     {{"Autumn.themepack"},
                      {"x/Autumn.themepack"},
                      {"Autumn.themepack"},
                      {"Slow.themepack", Pack::kSlow},
                      {"Slow.themepack", Pack::kSlow},
                      {"Winter.themepack"}}},
        // Names of dots and dotted names: each its own folder, numbered in order.
        ParallelCase{"DottedNames",
                     {"-d", "out"},
                     {{"p/.themepack", Pack::kSlow},
                      {"p/..themepack"},
                      {"p/...themepack"},
                      {"p/a.b.c.themepack"},
                      {"q/a.b.c.themepack"},
                      {"p/a.b.themepack"}}},
        ParallelCase{"Listing",
                     {"-l"},
                     {{"Slow.themepack", Pack::kSlow},
                      {"Broken.themepack", Pack::kNotACabinet},
                      {"Good.themepack"},
                      {"Theme.themepack", Pack::kThemeOnly}}},
        ParallelCase{"Backgrounds",
                     {"-b", "--desktop", "all", "-d", "out"},
                     {{"a/Autumn.themepack", Pack::kSlowTheme},
                      {"Slow.themepack", Pack::kSlow},
                      {"c/Autumn.themepack"},
                      {"Broken.themepack", Pack::kNotACabinet},
                      {"b/Autumn.themepack"},
                      {"Winter.themepack"}}},
        ParallelCase{"BackgroundsAsOneSlideshow",
                     {"-b", "--desktop", "all", "--slideshow", "All", "-d", "out"},
                     {{"Slow.themepack", Pack::kSlow},
                      {"a/Autumn.themepack"},
                      {"b/Autumn.themepack"},
                      {"Winter.themepack"}}}),
    [](const auto& info) { return std::string(info.param.title); });

}  // namespace

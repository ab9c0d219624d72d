// pelmora-extract and the theme inside each pack: bulk runs into one folder, packs with
// nothing to extract, listings headed by the theme's name, and the Spotlight harvest from the
// command line. The desktop background files are backgrounds_test.cpp's.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "support/cabinet_maker.h"
#include "support/file_table_order.h"
#include "support/files.h"
#include "support/pack_fixture.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using clitest::runExtract;
using testsupport::filesUnder;
using testsupport::makeCabinet;
using testsupport::readBytes;
using testsupport::readFile;
using testsupport::ScratchFolder;
using testsupport::writeFile;

TEST(ThemeAware, BulkRunGivesEachPackItsOwnFolderInsideTheTarget) {
    ScratchFolder scratch;
    // Windows names every pack's pictures alike: img1.jpg, img2.jpg...
    makeCabinet(scratch / "Autumn.themepack", {{"Autumn.theme", "[Theme]\nDisplayName=Autumn\n"},
                                               {"DesktopBackground/img1.jpg", "autumn one"},
                                               {"DesktopBackground/img2.jpg", "autumn two"}});
    makeCabinet(scratch / "Winter.deskthemepack", {{"DesktopBackground/img1.jpg", "winter one"}});
    // The same pack name from another place.
    makeCabinet(scratch / "more" / "Autumn.themepack", {{"img1.jpg", "other autumn"}});

    const auto result = runExtract(
        {"-d", "out/walls", "Autumn.themepack", "Winter.deskthemepack", "more/Autumn.themepack"},
        scratch.path());

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(filesUnder(scratch / "out/walls"),
              (std::vector<std::string>{"Autumn (2)/img1.jpg", "Autumn/img1.jpg", "Autumn/img2.jpg",
                                        "Winter/img1.jpg"}));
    EXPECT_EQ(readFile(scratch / "out/walls/Autumn/img1.jpg"), "autumn one");
    EXPECT_EQ(readFile(scratch / "out/walls/Winter/img1.jpg"), "winter one");
    EXPECT_EQ(readFile(scratch / "out/walls/Autumn (2)/img1.jpg"), "other autumn");
    EXPECT_EQ(result.out,
              "Autumn.themepack: 2 members extracted into out/walls/Autumn\n"
              "Winter.deskthemepack: 1 member extracted into out/walls/Winter\n"
              "more/Autumn.themepack: 1 member extracted into out/walls/Autumn (2)\n");
}

TEST(ThemeAware, APackWithoutPicturesSaysSoAndLeavesNoFolder) {
    ScratchFolder scratch;
    makeCabinet(scratch / "Feed.themepack",
                {{"Feed.theme",
                  "[Theme]\nDisplayName=Feed\n[Slideshow]\nRSSFeed=http://example.com/a.rss\n"}});
    makeCabinet(scratch / "Good.themepack", {{"g.jpg", "good"}});

    for (const std::vector<std::string>& target :
         {std::vector<std::string>{}, std::vector<std::string>{"-d", "new/out"}}) {
        std::vector<std::string> args = target;
        args.insert(args.end(), {"Feed.themepack", "Good.themepack"});
        const auto result = runExtract(args, scratch.path());
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err,
                  "pelmora-extract: Feed.themepack: the pack has no pictures; nothing extracted "
                  "(its slideshow comes from http://example.com/a.rss)\n");
        EXPECT_FALSE(fs::exists(scratch / "Feed"));
        EXPECT_FALSE(fs::exists(scratch / "new/out/Feed"));
    }
    EXPECT_EQ(readFile(scratch / "Good/g.jpg"), "good");
    EXPECT_EQ(readFile(scratch / "new/out/Good/g.jpg"), "good");
}

TEST(ThemeAware, AFolderThatGotNothingIsNotLeftBehind) {
    ScratchFolder scratch;
    makeCabinet(scratch / "Pack.themepack", {{"one/blocked.jpg", "cannot land"}});
    // A folder where the member's file should go, inside a pack folder that already exists:
    // the existing folder is the user's and stays.
    fs::create_directories(scratch / "Pack" / "blocked.jpg" / "inside");
    EXPECT_EQ(runExtract({"Pack.themepack"}, scratch.path()).status, 1);
    EXPECT_TRUE(fs::is_directory(scratch / "Pack" / "blocked.jpg" / "inside"));

    // A member that may not be written (its stored path leads out of the pack's folder) in a
    // folder this run makes: the run's own folder, left empty, goes again.
    makeCabinet(scratch / "Evil.themepack", {{"../evil.jpg", "outside"}});
    const auto result = runExtract({"-p", "-d", "out", "Evil.themepack"}, scratch.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(fs::is_directory(scratch / "out")) << "the target given stays";
    EXPECT_FALSE(fs::exists(scratch / "out/Evil"));
    EXPECT_FALSE(fs::exists(scratch / "out/evil.jpg"));
}

TEST(ThemeAware, ListingsStartWithTheThemeName) {
    ScratchFolder scratch;
    // UTF-16 as Windows writes it, with the name as a resource and in UTF-7.
    std::string theme = "\xFF\xFE";
    for (char c : std::string("[Theme]\r\nDisplayName=@themeui.dll,-2013\r\n"
                              "[Theme.W]\r\nDisplayName=+BB4EQQQ1BD0ETA-\r\n")) {
        theme += c;
        theme += '\0';
    }
    makeCabinet(scratch / "Autumn.themepack", {{"Autumn.theme", theme}, {"a.jpg", "x"}});
    makeCabinet(scratch / "Plain.themepack", {{"b.jpg", "y"}});

    const auto result = runExtract({"-l", "Autumn.themepack", "Plain.themepack"}, scratch.path());

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out.starts_with("Autumn.themepack: Осень\n")) << result.out;
    EXPECT_NE(result.out.find("\nPlain.themepack: Plain\n"), std::string::npos) << result.out;
}

// The theme file is read wherever it lies among the members: listed first but stored after
// the pictures (their data decoded on the way is not kept anywhere), or longer than a theme
// file can be (its first megabyte names the theme).
struct ThemePlaceCase {
    const char* name;
    std::string theme;
    std::vector<int> listing;  // stored index of each listed member; empty: as stored
};

void PrintTo(const ThemePlaceCase& c, std::ostream* os) {
    *os << c.name;
}

class ListingThemePlace : public ::testing::TestWithParam<ThemePlaceCase> {};

TEST_P(ListingThemePlace, NamesTheTheme) {
    const auto& c = GetParam();
    ScratchFolder scratch;
    std::string picture(300000, '\0');
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>(i * 7 % 251);
    const fs::path pack =
        makeCabinet(scratch / "Late.themepack", {{"DesktopBackground/a.jpg", picture},
                                                 {"DesktopBackground/b.jpg", picture},
                                                 {"Late.theme", c.theme}});
    if (!c.listing.empty())
        writeFile(pack, testsupport::reorderFileTable(readBytes(pack), c.listing));

    const auto result = runExtract({"-l", "Late.themepack"}, scratch.path());

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out.starts_with("Late.themepack: Autumn Leaves\n")) << result.out;
    EXPECT_EQ(filesUnder(scratch.path()), std::vector<std::string>{"Late.themepack"});
}

const std::string kNamedTheme = "[Theme]\r\nDisplayName=Autumn Leaves\r\n";

INSTANTIATE_TEST_SUITE_P(
    Places, ListingThemePlace,
    ::testing::Values(ThemePlaceCase{"ListedFirstStoredLast", kNamedTheme, {2, 0, 1}},
                      ThemePlaceCase{"LongerThanAThemeFile",
                                     kNamedTheme + "; " + std::string(3 << 20, 'x') + "\r\n",
                                     {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A theme's name is the pack's text: control characters in it are shown escaped, never sent
// to the terminal.
TEST(ThemeAware, ListingsEscapeControlCharactersInTheThemeName) {
    ScratchFolder scratch;
    makeCabinet(scratch / "Evil.themepack", {{"Evil.theme",
                                              "[Theme]\nDisplayName=\x1b]0;owned\x07"
                                              "Evil\n"},
                                             {"a.jpg", "x"}});

    const auto result = runExtract({"-l", "Evil.themepack"}, scratch.path());

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out.starts_with("Evil.themepack: \\x1b]0;owned\\x07Evil\n")) << result.out;
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
}

// A JPEG header of the given width, padded to size bytes.
std::string jpegOfWidth(int width, size_t size) {
    std::string bytes("\xFF\xD8\xFF\xC0\x00\x11\x08\x04\x38", 9);
    bytes += static_cast<char>(width >> 8);
    bytes += static_cast<char>(width & 0xFF);
    bytes.resize(size, '\x01');
    return bytes;
}

TEST(ThemeAware, SpotlightHarvestsTheCacheAndCountsPerFolder) {
    ScratchFolder scratch;
    const fs::path local = scratch / "Local";
    const fs::path cache =
        local / "Packages/Microsoft.Windows.ContentDeliveryManager_cw5n1h2txyewy/LocalState/Assets";
    writeFile(cache / "wide1", jpegOfWidth(1920, 150'000));
    writeFile(cache / "wide2", jpegOfWidth(1920, 102'400));
    writeFile(cache / "tall", jpegOfWidth(1080, 130'000));
    writeFile(cache / "other", jpegOfWidth(1366, 130'000));
    writeFile(cache / "small", jpegOfWidth(1920, 102'399));
    const fs::path profile = scratch / "profile";

    const auto result =
        runExtract({"--spotlight"}, scratch.path(),
                   {"LOCALAPPDATA=" + local.string(), "USERPROFILE=" + profile.string()});

    ASSERT_EQ(result.status, 0) << result.err;
    const fs::path spotlight = profile / "Pictures/Spotlight";
    EXPECT_EQ(filesUnder(spotlight),
              (std::vector<std::string>{"Horizontal/wide1.jpg", "Horizontal/wide2.jpg",
                                        "Vertical/tall.jpg"}));
    EXPECT_EQ(result.out, cache.string() + ": 4 large files, 2 landscape, 1 portrait\n" +
                              (spotlight / "Horizontal").string() + ": 2 pictures harvested\n" +
                              (spotlight / "Vertical").string() + ": 1 picture harvested\n");
}

TEST(ThemeAware, SpotlightWithoutACacheSaysSo) {
    ScratchFolder scratch;
    const auto result = runExtract({"--spotlight"}, scratch.path(),
                                   {"LOCALAPPDATA=" + (scratch / "nothing").string(),
                                    "USERPROFILE=" + (scratch / "profile").string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.starts_with("pelmora-extract: no Windows Spotlight cache found"))
        << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(fs::exists(scratch / "profile"));
}

}  // namespace

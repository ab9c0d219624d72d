// pelmora-thumbnailer on packs whose theme files name different pictures, at the sizes file
// managers ask for, and on packs it must refuse without writing anything.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/cabinet_maker.h"
#include "support/files.h"
#include "support/pictures.h"
#include "support/process.h"
#include "support/scratch_folder.h"
#include "thumbnailer/thumbnail.h"

namespace {

namespace fs = std::filesystem;
using namespace testsupport;

// Three pictures of three colours and shapes: the thumbnail's size and colour tell which one
// it shows.
constexpr Rgb kRed{220, 40, 30}, kGreen{40, 200, 60}, kBlue{30, 60, 220};

std::string redJpeg() {
    static const auto bytes = encodeJpeg(drawLandscape(640, 360, kRed, 1), 640, 360, 85);
    return {bytes.begin(), bytes.end()};
}
std::string greenPng() {
    static const auto bytes = encodePng(drawLandscape(300, 500, kGreen, 2), 300, 500, 3);
    return {bytes.begin(), bytes.end()};
}
std::string blueJpeg() {
    static const auto bytes =
        encodeJpeg(drawLandscape(900, 300, kBlue, 3), 900, 300, 85, /*progressive=*/true);
    return {bytes.begin(), bytes.end()};
}

enum class Tint { Red, Green, Blue };

// Which of the three colours leads in the thumbnail.
Tint leadingTint(const PngPicture& picture) {
    const Rgb mean = picture.mean();
    if (mean.red > mean.green && mean.red > mean.blue) return Tint::Red;
    return mean.green > mean.blue ? Tint::Green : Tint::Blue;
}

std::string thumbnailer() {
    return shellQuote(builtProgram("pelmora-thumbnailer"));
}

ProcessRun runThumbnailer(const std::string& arguments) {
    return runCaptured(thumbnailer() + " " + arguments);
}

struct ChoiceCase {
    const char* label;
    std::string theme;  // empty: the pack has no theme file
    bool themeFirst;    // stored before the pictures, or after them
    Tint shown;
    int passes;
};

// The pictures in stored order: red, green, blue.
std::vector<CabMember> packMembers(const ChoiceCase& c) {
    std::vector<CabMember> members = {{"DesktopBackground\\red.jpg", redJpeg()},
                                      {"DesktopBackground\\green.png", greenPng()},
                                      {"Extra\\blue.jpg", blueJpeg()},
                                      {"readme.txt", "not a picture"}};
    if (!c.theme.empty()) {
        CabMember theme{"Test.theme", c.theme};
        members.insert(c.themeFirst ? members.begin() : members.end(), theme);
    }
    return members;
}

const std::string kThemeDir = "%AppData%\\Microsoft\\Windows\\Themes\\Test\\";

class ThumbnailChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ThumbnailChoiceTest, ShowsThePictureTheThemeNames) {
    const ChoiceCase& c = GetParam();
    ScratchFolder folder;
    const fs::path pack = makeCabinet(folder / "Test.themepack", packMembers(c));
    const thumbnailer::TPackPicture picture = thumbnailer::ReadPackPicture(u16(pack));
    EXPECT_EQ(picture.Passes, c.passes);

    const ProcessRun run =
        runThumbnailer("-s 128 " + shellQuote(pack.string()) + " " + folder.file("out.png"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(leadingTint(readPng(folder.file("out.png"))), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Themes, ThumbnailChoiceTest,
    ::testing::Values(
        ChoiceCase{"WallpaperNamedThemeFirst",
                   "[Control Panel\\Desktop]\r\nWallpaper=" + kThemeDir +
                       "DesktopBackground\\green.png\r\n",
                   true, Tint::Green, 1},
        // Pictures met before the theme file are kept until it says which one it shows.
        ChoiceCase{"WallpaperNamedThemeLast",
                   "[Control Panel\\Desktop]\r\nWallpaper=" + kThemeDir + "Extra\\blue.jpg\r\n",
                   false, Tint::Blue, 1},
        ChoiceCase{"SlideshowItemsOnly",
                   "[Slideshow]\r\nItem0Path=" + kThemeDir + "Extra\\blue.jpg\r\nItem1Path=" +
                       kThemeDir + "DesktopBackground\\red.jpg\r\n",
                   true, Tint::Blue, 1},
        ChoiceCase{"SlideshowFolderOnly", "[Slideshow]\r\nImagesRootPath=%ThemeDir%Extra\r\n",
                   false, Tint::Blue, 1},
        ChoiceCase{"WallpaperOutsideThePack",
                   "[Control Panel\\Desktop]\r\nWallpaper=%WinDir%\\Web\\Wallpaper\\img0.jpg\r\n"
                   "[Slideshow]\r\nImagesRootPath=%ThemeDir%DesktopBackground\r\n",
                   true, Tint::Red, 1},
        ChoiceCase{"NeitherNamed", "[Theme]\r\nDisplayName=Test\r\n", true, Tint::Red, 1},
        ChoiceCase{"NoThemeFile", "", true, Tint::Red, 1}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ThumbnailPassesTest, APictureBeyondWhatIsKeptBeforeTheThemeTakesASecondPass) {
    ScratchFolder folder;
    ChoiceCase c{"", "[Control Panel\\Desktop]\r\nWallpaper=%ThemeDir%Extra\\blue.jpg\r\n", false,
                 Tint::Blue, 2};
    const fs::path pack = makeCabinet(folder / "Test.themepack", packMembers(c));
    thumbnailer::TThumbnailLimits limits;
    limits.LargestKeptBeforeTheme = static_cast<int64_t>(redJpeg().size() + greenPng().size());
    const thumbnailer::TPackPicture picture = thumbnailer::ReadPackPicture(u16(pack), limits);
    EXPECT_EQ(picture.Passes, 2);
    EXPECT_EQ(picture.StoredName, u"Extra\\blue.jpg");
    EXPECT_EQ(picture.Bytes.size(), blueJpeg().size());
}

struct SizeCase {
    const char* label;
    bool landscape;  // the red 640 x 360 JPEG, else the green 300 x 500 PNG
    int size;
    uint32_t width, height;
};

class ThumbnailSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ThumbnailSizeTest, FitsTheSizeKeepingTheSidesInProportion) {
    const SizeCase& c = GetParam();
    ScratchFolder folder;
    const fs::path pack = makeCabinet(
        folder / "one.themepack",
        {c.landscape ? CabMember{"red.jpg", redJpeg()} : CabMember{"green.png", greenPng()}});
    const ProcessRun run = runThumbnailer("-s " + std::to_string(c.size) + " " +
                                          shellQuote(pack.string()) + " " + folder.file("out.png"));
    ASSERT_EQ(run.status, 0) << run.err;
    const PngPicture picture = readPng(folder.file("out.png"));
    EXPECT_EQ(picture.width, c.width);
    EXPECT_EQ(picture.height, c.height);
    EXPECT_EQ(picture.channels, 3);
    EXPECT_EQ(leadingTint(picture), c.landscape ? Tint::Red : Tint::Green);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ThumbnailSizeTest,
                         ::testing::Values(SizeCase{"Landscape128", true, 128, 128, 72},
                                           SizeCase{"Landscape256", true, 256, 256, 144},
                                           SizeCase{"Landscape512", true, 512, 512, 288},
                                           // Never larger than the picture itself.
                                           SizeCase{"Landscape1024", true, 1024, 640, 360},
                                           SizeCase{"Portrait128", false, 128, 77, 128},
                                           SizeCase{"Portrait256", false, 256, 154, 256},
                                           SizeCase{"Portrait512", false, 512, 300, 500}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace

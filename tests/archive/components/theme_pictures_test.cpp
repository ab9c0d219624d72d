#include "archive/components/theme_pictures.h"

#include <gtest/gtest.h>

namespace {

// Which picture a theme puts first, and the show's order, for the pictures of a pack in its
// stored order.
const std::vector<std::u16string> kPictures = {u"DesktopBackground\\img1.jpg",
                                               u"DesktopBackground\\img2.PNG", u"Extra\\img3.jpg",
                                               u"img4.jpg", u"DesktopBackground/Sub/img5.jpg"};

struct MainPictureCase {
    const char* label;
    const char* theme;
    int64_t main;
    std::vector<std::size_t> show;
};

class ThemePicturesTest : public ::testing::TestWithParam<MainPictureCase> {};

TEST_P(ThemePicturesTest, ChoosesTheWallpaperThenTheShowThenTheFirst) {
    const TThemeFile theme = ReadThemeFile(GetParam().theme);
    EXPECT_EQ(MainPicture(theme, kPictures), GetParam().main);
    EXPECT_EQ(SlideshowPictures(theme.Slideshow, kPictures), GetParam().show);
}

INSTANTIATE_TEST_SUITE_P(
    Themes, ThemePicturesTest,
    ::testing::Values(
        MainPictureCase{
            "WallpaperUnderTheThemeFolder",
            "[Control Panel\\Desktop]\nWallpaper=%AppData%\\Microsoft\\Windows\\Themes\\"
            "A\\DesktopBackground\\IMG2.png\n",
            1,
            {}},
        MainPictureCase{"WallpaperWithForwardSlashes",
                        "[Control Panel\\Desktop]\nWallpaper=%ThemeDir%Extra/img3.jpg\n",
                        2,
                        {}},
        MainPictureCase{"WallpaperNotInThePackLeavesTheShowFirst",
                        "[Control Panel\\Desktop]\nWallpaper=%WinDir%\\Web\\Wallpaper\\x.jpg\n"
                        "[Slideshow]\nItem1Path=%ThemeDir%img4.jpg\nItem0Path=Extra\\img3.jpg\n",
                        2,
                        {2, 3}},
        MainPictureCase{"ShowByItemsNamesEachPictureOnce",
                        "[Slideshow]\nItem0Path=img4.jpg\nItem1Path=.\\img4.jpg\n"
                        "Item2Path=DesktopBackground\\img1.jpg\n",
                        3,
                        {3, 0}},
        MainPictureCase{"ShowByFolderTakesOnlyItsOwnPictures",
                        "[Slideshow]\nImagesRootPath=%ThemeDir%DesktopBackground\\\n",
                        0,
                        {0, 1}},
        MainPictureCase{"AFolderOfNoPictureLeavesTheFirst",
                        "[Slideshow]\nImagesRootPath=%ThemeDir%Elsewhere\n",
                        0,
                        {}},
        MainPictureCase{
            "APartOfANameIsNoPath", "[Control Panel\\Desktop]\nWallpaper=C:\\Ximg4.jpg\n", 0, {}},
        MainPictureCase{"NothingSaidLeavesTheFirst", "[Theme]\nDisplayName=Plain\n", 0, {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ThemePicturesTest, NoPictureIsNoMainPicture) {
    EXPECT_EQ(MainPicture(ReadThemeFile("[Theme]\n"), {}), -1);
}

struct ThemeMemberCase {
    const char* label;
    std::vector<std::u16string> names;
    int64_t theme;
};

class ThemeMemberTest : public ::testing::TestWithParam<ThemeMemberCase> {};

TEST_P(ThemeMemberTest, PrefersTheOneAtTheRoot) {
    EXPECT_EQ(ThemeMemberOf(GetParam().names), GetParam().theme);
}

INSTANTIATE_TEST_SUITE_P(
    Packs, ThemeMemberTest,
    ::testing::Values(
        ThemeMemberCase{"AtTheRootAfterAFolder", {u"a\\x.theme", u"b.jpg", u"Y.THEME"}, 2},
        ThemeMemberCase{"OnlyInAFolder", {u"b.jpg", u"a\\x.theme", u"c\\z.theme"}, 1},
        ThemeMemberCase{"None", {u"b.jpg", u"theme.txt"}, -1}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace

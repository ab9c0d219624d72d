// The theme-file reader over a table of files as Windows writes them, older and odd ones,
// and hostile ones that must give the defaults.
#include "archive/components/theme_file.h"

#include <gtest/gtest.h>

#include "util/utf16_text.h"

namespace {

using P = TWallpaperPlacement;

// The bytes of text as UTF-16LE with its byte-order mark.
std::string utf16LeWithBom(std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// A file of the one section that sets the desktop's picture, or its colours.
std::string desktop(const std::string& lines) {
    return "[Control Panel\\Desktop]\n" + lines;
}
std::string colors(const std::string& lines) {
    return "[Control Panel\\Colors]\n" + lines;
}

struct ThemeCase {
    const char* title = "";
    std::string bytes{};
    // The theme's name with the pack "/packs/Pack.themepack": the pack's own unless the file
    // names its theme.
    std::u16string name = u"Pack";
    std::u16string wallpaper{};
    std::optional<P> placement{};
    std::optional<TRgbColor> background{};
    bool slideshow = false;
    std::optional<uint32_t> interval{};
    bool shuffle = false;
    std::u16string imagesRoot{};
    std::vector<std::u16string> items{};
    std::u16string rss{};
};

class ReadThemeFileTest : public ::testing::TestWithParam<ThemeCase> {};

TEST_P(ReadThemeFileTest, ReadsWhatTheFileSays) {
    const ThemeCase& c = GetParam();
    const TThemeFile theme = ReadThemeFile(c.bytes);
    EXPECT_EQ(utf16ToUtf8(ThemeName(theme, u"/packs/Pack.themepack")), utf16ToUtf8(c.name));
    EXPECT_EQ(utf16ToUtf8(theme.Wallpaper), utf16ToUtf8(c.wallpaper));
    EXPECT_EQ(theme.Placement, c.placement);
    EXPECT_EQ(theme.Background, c.background);
    EXPECT_EQ(theme.Slideshow.Present, c.slideshow);
    EXPECT_EQ(theme.Slideshow.IntervalMs, c.interval);
    EXPECT_EQ(theme.Slideshow.Shuffle, c.shuffle);
    EXPECT_EQ(theme.Slideshow.ImagesRootPath, c.imagesRoot);
    EXPECT_EQ(theme.Slideshow.ItemPaths, c.items);
    EXPECT_EQ(theme.Slideshow.RssFeed, c.rss);
}

const std::string kWindowsTheme =
    "; Copyright (c) Microsoft Corp.\r\n"
    "\r\n"
    "[Theme]\r\n"
    "DisplayName=Autumn\r\n"
    "\r\n"
    "[Control Panel\\Desktop]\r\n"
    "Wallpaper=DesktopBackground\\img1.jpg\r\n"
    "TileWallpaper=0\r\n"
    "WallpaperStyle=10\r\n"
    "Pattern=\r\n"
    "PicturePosition=3\r\n"
    "\r\n"
    "[Control Panel\\Colors]\r\n"
    "Background=0 99 177\r\n"
    "\r\n"
    "[Slideshow]\r\n"
    "Interval=1800000\r\n"
    "Shuffle=1\r\n"
    "ImagesRootPath=DesktopBackground\r\n";

// What kWindowsTheme says, in whatever encoding bytes hold it.
ThemeCase windowsTheme(const char* title, std::string bytes) {
    return ThemeCase{.title = title,
                     .bytes = std::move(bytes),
                     .name = u"Autumn",
                     .wallpaper = u"DesktopBackground\\img1.jpg",
                     .placement = P::wpFit,
                     .background = TRgbColor{0, 99, 177},
                     .slideshow = true,
                     .interval = 1800000,
                     .shuffle = true,
                     .imagesRoot = u"DesktopBackground"};
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadThemeFileTest,
    ::testing::Values(
        windowsTheme("WindowsWritten", kWindowsTheme),
        windowsTheme("Utf16LeWithBom", utf16LeWithBom(utf8ToUtf16(kWindowsTheme))),
        ThemeCase{.title = "Utf16LeNonAscii",
                  .bytes = utf16LeWithBom(u"[Theme]\r\nDisplayName=Ősz 秋\r\n"),
                  .name = u"Ősz 秋"},
        ThemeCase{.title = "Utf8WithBom",
                  .bytes = "\xEF\xBB\xBF[Theme]\nDisplayName=Été\n",
                  .name = u"Été"},
        ThemeCase{.title = "Utf8WithoutBom", .bytes = "[Theme]\nDisplayName=Été\n", .name = u"Été"},
        // Not valid UTF-8: the western code page (E9 is é, 80 is the euro sign).
        ThemeCase{.title = "Windows1252",
                  .bytes = "[Theme]\nDisplayName=\xC9t\xE9 \x80\n",
                  .name = u"Été €"},
        ThemeCase{.title = "Windows1252AfterBom",
                  .bytes = "\xEF\xBB\xBF[Theme]\nDisplayName=caf\xE9\n",
                  .name = u"café"},
        // Names and keys in any letter case, blanks around them, LF or CR alone.
        ThemeCase{.title = "CaseAndBlanks",
                  .bytes = "[theme]\r  displayname  =  Winter  \r[CONTROL PANEL\\DESKTOP]\r"
                           "wallpaper=a.jpg",
                  .name = u"Winter",
                  .wallpaper = u"a.jpg"},
        ThemeCase{.title = "QuotedValue",
                  .bytes = "[Theme]\nDisplayName=\"Spring\"\n",
                  .name = u"Spring"},
        ThemeCase{.title = "CommentedOut",
                  .bytes = "[Theme]\n;DisplayName=Hidden\n  ; DisplayName=Also\n"},
        ThemeCase{.title = "FirstKeyWins",
                  .bytes = "[Theme]\nDisplayName=First\nDisplayName=Second\n",
                  .name = u"First"},
        // Resource references and empty names fall through to the ".W" name in UTF-7.
        ThemeCase{.title = "ResourceThenUtf7",
                  .bytes = "[Theme]\nDisplayName=@%SystemRoot%\\System32\\themeui.dll,-2013\n"
                           "[Theme.W]\nDisplayName=+BB4EQQQ1BD0ETA-\n",
                  .name = u"Осень"},
        ThemeCase{.title = "EmptyThenUtf7",
                  .bytes = "[Theme]\nDisplayName=\n[Theme.W]\nDisplayName=Caf+AOk-\n",
                  .name = u"Café"},
        ThemeCase{.title = "PlainNameWinsOverUtf7",
                  .bytes = "[Theme.W]\nDisplayName=+BB4EQQQ1BD0ETA-\n[Theme]\nDisplayName=Autumn\n",
                  .name = u"Autumn"},
        ThemeCase{.title = "ResourceBothWays",
                  .bytes = "[Theme]\nDisplayName=@themeui.dll,-2013\n"
                           "[Theme.W]\nDisplayName=+AEA-themeui.dll,-2013\n"},
        ThemeCase{.title = "BrokenUtf7",
                  .bytes = "[Theme]\nDisplayName=@x\n[Theme.W]\nDisplayName=+AKN-\n"},
        // The ".W" wallpaper keeps what the code page could not.
        ThemeCase{.title = "WideWallpaper",
                  .bytes = desktop("Wallpaper=DesktopBackground\\?????.jpg\n") +
                           "[Control Panel\\Desktop.W]\n"
                           "Wallpaper=DesktopBackground\\+BB4EQQQ1BD0ETA-.jpg\n",
                  .wallpaper = u"DesktopBackground\\Осень.jpg"},
        ThemeCase{.title = "BrokenWideWallpaper",
                  .bytes = desktop("Wallpaper=DesktopBackground\\a.jpg\n") +
                           "[Control Panel\\Desktop.W]\nWallpaper=+2D0-.jpg\n",
                  .wallpaper = u"DesktopBackground\\a.jpg"},
        // Placement: PicturePosition first, then the older style pair.
        ThemeCase{
            .title = "Centre", .bytes = desktop("PicturePosition=0\n"), .placement = P::wpCenter},
        ThemeCase{.title = "Span", .bytes = desktop("PicturePosition=5\n"), .placement = P::wpSpan},
        ThemeCase{.title = "PositionOutOfRange",
                  .bytes = desktop("PicturePosition=9\nWallpaperStyle=2\n"),
                  .placement = P::wpStretch},
        ThemeCase{.title = "OldTile",
                  .bytes = desktop("WallpaperStyle=0\nTileWallpaper=1\n"),
                  .placement = P::wpTile},
        ThemeCase{.title = "OldCentre",
                  .bytes = desktop("WallpaperStyle=0\nTileWallpaper=0\n"),
                  .placement = P::wpCenter},
        ThemeCase{.title = "OldFit", .bytes = desktop("WallpaperStyle=6\n"), .placement = P::wpFit},
        ThemeCase{
            .title = "OldFill", .bytes = desktop("WallpaperStyle=10\n"), .placement = P::wpFill},
        ThemeCase{
            .title = "OldSpan", .bytes = desktop("WallpaperStyle=22\n"), .placement = P::wpSpan},
        ThemeCase{.title = "UnknownStyle", .bytes = desktop("WallpaperStyle=7\n")},
        ThemeCase{.title = "NotANumber", .bytes = desktop("PicturePosition=fill\n")},
        // Colours: three numbers 0 to 255, nothing else.
        ThemeCase{.title = "ColourBlanks",
                  .bytes = colors("Background= 255\t0  7 \n"),
                  .background = TRgbColor{255, 0, 7}},
        ThemeCase{.title = "ColourTooBig", .bytes = colors("Background=256 0 0\n")},
        ThemeCase{.title = "ColourTooFew", .bytes = colors("Background=1 2\n")},
        ThemeCase{.title = "ColourTooMany", .bytes = colors("Background=1 2 3 4\n")},
        // Slideshow forms.
        ThemeCase{.title = "ItemPathsInNumberOrder",
                  .bytes = "[Slideshow]\nInterval=60000\nShuffle=0\nItem10Path=c.jpg\n"
                           "Item2Path=b.jpg\nitem0path=a.jpg\nItemXPath=x.jpg\nItem3Path=\n",
                  .slideshow = true,
                  .interval = 60000,
                  .items = {u"a.jpg", u"b.jpg", u"c.jpg"}},
        ThemeCase{.title = "RssFeed",
                  .bytes = "[Slideshow]\nInterval=3600000\n"
                           "RSSFeed=http://feeds.example.com/pictures.rss\n",
                  .slideshow = true,
                  .interval = 3600000,
                  .rss = u"http://feeds.example.com/pictures.rss"},
        ThemeCase{.title = "IntervalNotANumber",
                  .bytes = "[Slideshow]\nInterval=-5\n",
                  .slideshow = true},
        ThemeCase{.title = "IntervalTooBig",
                  .bytes = "[Slideshow]\nInterval=99999999999\n",
                  .slideshow = true},
        // Hostile or odd files.
        ThemeCase{.title = "Empty", .bytes = ""},
        ThemeCase{.title = "NoThemeSection",
                  .bytes = "DisplayName=Loose\n[Other]\nDisplayName=Elsewhere\n"},
        ThemeCase{.title = "UnclosedSection", .bytes = "[Theme\nDisplayName=Nowhere\n"},
        ThemeCase{.title = "NulBytes",
                  .bytes = std::string("[Theme]\0\nDisplayName=A\0B\n", 25),
                  .name = std::u16string(u"A\0B", 3)},
        ThemeCase{.title = "Utf16OddLength",
                  .bytes = utf16LeWithBom(u"[Theme]\nDisplayName=Odd\n") + "\x41",
                  .name = u"Odd"},
        ThemeCase{.title = "BinaryNoise",
                  .bytes = std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16)},
        ThemeCase{.title = "OneHugeLine", .bytes = std::string(10 * 1024 * 1024, '=')}),
    [](const auto& info) { return std::string(info.param.title); });

}  // namespace

namespace {

// What the pack maker writes: every fact comes back from the reader, in any script, and the
// text has the form Windows reads.
struct WriteCase {
    const char* title = "";
    TThemeFile theme{};
    // Lines that must stand in the file as written, CRLF apart from the next one.
    std::vector<std::string> lines{};
};

TThemeFile named(std::u16string name, std::u16string wallpaper = u"DesktopBackground\\a.jpg") {
    TThemeFile theme;
    theme.DisplayName = std::move(name);
    theme.Wallpaper = std::move(wallpaper);
    theme.Placement = P::wpFill;
    return theme;
}

TThemeFile slideshow() {
    TThemeFile theme = named(u"Show");
    theme.Placement = P::wpFit;
    theme.Background = TRgbColor{12, 0, 255};
    theme.Slideshow.Present = true;
    theme.Slideshow.IntervalMs = 90000;
    theme.Slideshow.Shuffle = true;
    theme.Slideshow.ImagesRootPath = u"DesktopBackground";
    theme.Slideshow.ItemPaths = {u"DesktopBackground\\b.jpg", u"DesktopBackground\\a.jpg"};
    theme.Slideshow.RssFeed = u"http://example.com/feed.rss";
    return theme;
}

TThemeFile placed(P placement) {
    TThemeFile theme = named(u"Placed");
    theme.Placement = placement;
    return theme;
}

class WriteThemeFileTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteThemeFileTest, ReadsBackEveryFactInTheFormWindowsReads) {
    const WriteCase& c = GetParam();
    const std::string bytes = WriteThemeFile(c.theme);
    const TThemeFile back = ReadThemeFile(bytes);
    EXPECT_EQ(utf16ToUtf8(back.DisplayName), utf16ToUtf8(c.theme.DisplayName)) << bytes;
    EXPECT_EQ(utf16ToUtf8(back.Wallpaper), utf16ToUtf8(c.theme.Wallpaper)) << bytes;
    EXPECT_EQ(back.Placement, c.theme.Placement);
    EXPECT_EQ(back.Background, c.theme.Background);
    EXPECT_EQ(back.Slideshow.Present, c.theme.Slideshow.Present);
    EXPECT_EQ(back.Slideshow.IntervalMs, c.theme.Slideshow.IntervalMs);
    EXPECT_EQ(back.Slideshow.Shuffle, c.theme.Slideshow.Shuffle);
    EXPECT_EQ(back.Slideshow.ImagesRootPath, c.theme.Slideshow.ImagesRootPath);
    EXPECT_EQ(back.Slideshow.ItemPaths, c.theme.Slideshow.ItemPaths);
    EXPECT_EQ(back.Slideshow.RssFeed, c.theme.Slideshow.RssFeed);

    // Every line ends in CRLF, and nothing else ends one.
    ASSERT_TRUE(bytes.ends_with("\r\n"));
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            EXPECT_EQ(bytes[i - 1], '\r') << "bare LF at " << i;
        }
        if (bytes[i] == '\r') {
            EXPECT_EQ(bytes[i + 1], '\n') << "bare CR at " << i;
        }
    }
    // What every pack needs, whatever the theme.
    for (const std::string& line :
         {std::string("[MasterThemeSelector]"), std::string("MTSM=RJSPBS"),
          std::string("[VisualStyles]"),
          std::string("Path=%SystemRoot%\\resources\\Themes\\Aero\\Aero.msstyles")}) {
        EXPECT_NE(bytes.find("\r\n" + line + "\r\n"), std::string::npos) << line << "\n" << bytes;
    }
    for (const std::string& line : c.lines) {
        EXPECT_NE(bytes.find("\r\n" + line + "\r\n"), std::string::npos) << line << "\n" << bytes;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Themes, WriteThemeFileTest,
    ::testing::Values(
        WriteCase{.title = "Latin",
                  .theme = named(u"Autumn"),
                  .lines = {"[Theme]", "DisplayName=Autumn", "[Control Panel\\Desktop]",
                            "Wallpaper=DesktopBackground\\a.jpg", "PicturePosition=4",
                            "WallpaperStyle=10", "TileWallpaper=0"}},
        // Beyond ASCII: UTF-8 in the plain section, UTF-7 in the ".W" one.
        WriteCase{.title = "Cyrillic",
                  .theme = named(u"Осень", u"DesktopBackground\\Осень.jpg"),
                  .lines = {"DisplayName=Осень", "[Theme.W]", "DisplayName=+BB4EQQQ1BD0ETA-",
                            "[Control Panel\\Desktop.W]",
                            "Wallpaper=DesktopBackground+AFwEHgRBBDUEPQRM-.jpg"}},
        WriteCase{.title = "Cjk",
                  .theme = named(u"秋の日", u"DesktopBackground\\紅葉.png"),
                  .lines = {"[Theme.W]", "DisplayName=+ecswbmXl-"}},
        WriteCase{.title = "OutsideTheBasicPlane", .theme = named(u"Leaves \U0001F342")},
        WriteCase{.title = "BlanksAtTheEnds",
                  .theme = named(u"  Spaced  "),
                  .lines = {"DisplayName=\"  Spaced  \""}},
        WriteCase{.title = "InQuotes",
                  .theme = named(u"\"Quoted\""),
                  .lines = {"DisplayName=\"\"Quoted\"\""}},
        WriteCase{.title = "Slideshow",
                  .theme = slideshow(),
                  .lines = {"[Slideshow]", "Interval=90000", "Shuffle=1",
                            "ImagesRootPath=DesktopBackground",
                            "Item0Path=DesktopBackground\\b.jpg", "[Control Panel\\Colors]",
                            "Background=12 0 255", "PicturePosition=3", "WallpaperStyle=6"}},
        WriteCase{.title = "Centre",
                  .theme = placed(P::wpCenter),
                  .lines = {"PicturePosition=0", "WallpaperStyle=0", "TileWallpaper=0"}},
        WriteCase{.title = "Tile",
                  .theme = placed(P::wpTile),
                  .lines = {"PicturePosition=1", "WallpaperStyle=0", "TileWallpaper=1"}},
        WriteCase{.title = "Stretch",
                  .theme = placed(P::wpStretch),
                  .lines = {"PicturePosition=2", "WallpaperStyle=2"}},
        WriteCase{.title = "Span",
                  .theme = placed(P::wpSpan),
                  .lines = {"PicturePosition=5", "WallpaperStyle=22"}}),
    [](const auto& info) { return std::string(info.param.title); });

// A control character would end the line and start a key of its own.
TEST(WriteThemeFile, ControlCharactersCannotAddLines) {
    const std::string bytes = WriteThemeFile(named(u"Evil\r\n[Slideshow]\r\nInterval=1"));
    const TThemeFile back = ReadThemeFile(bytes);
    EXPECT_EQ(utf16ToUtf8(back.DisplayName), "Evil  [Slideshow]  Interval=1");
    EXPECT_FALSE(back.Slideshow.Present) << bytes;
}

}  // namespace

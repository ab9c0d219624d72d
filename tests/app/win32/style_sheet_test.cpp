// The Win32 window reads its colours from the style sheet the Qt window applies: what it takes
// from a sheet, and that it finds the one style the program carries.
#include "app/win32/style_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/win32/visual_style.h"

namespace {

struct NameCase {
    const char* label;
    const char* sheet;
    const char* name;
};

class DeclaredNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(DeclaredNameTest, ReadsTheLeadingComment) {
    EXPECT_EQ(StyleSheet::DeclaredName(GetParam().sheet), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, DeclaredNameTest,
    ::testing::Values(NameCase{"Plain", "/* Style: Windows10 Blue */\nQMenu {}", "Windows10 Blue"},
                      NameCase{"Spaced", "\n  /*Style:   Windows10 Blue  */", "Windows10 Blue"},
                      NameCase{"OtherComment", "/* A look */\n/* Style: X */", ""},
                      NameCase{"NotFirst", "QMenu {}\n/* Style: X */", ""},
                      NameCase{"Unclosed", "/* Style: X", ""}, NameCase{"Empty", "", ""}),
    [](const auto& info) { return info.param.label; });

struct ColourCase {
    const char* label;
    const char* value;
    std::vector<StyleSheet::TColour> colours;
};

class ColoursTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColoursTest, TakesEveryHexColourInOrder) {
    EXPECT_EQ(StyleSheet::Colours(GetParam().value), GetParam().colours);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ColoursTest,
    ::testing::Values(
        ColourCase{"One", "#003d73", {0x003d73}}, ColourCase{"UpperCase", "#E5F1FB", {0xe5f1fb}},
        ColourCase{"Gradient",
                   "qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #ffffff, stop: 1 #e5f1fb)",
                   {0xffffff, 0xe5f1fb}},
        ColourCase{"Border", "1px solid #bcbcbc", {0xbcbcbc}}, ColourCase{"Short", "#fff", {}},
        ColourCase{"TooLong", "#ffffff0", {}}, ColourCase{"NotHex", "#ggffff", {}},
        ColourCase{"Transparent", "transparent", {}}),
    [](const auto& info) { return info.param.label; });

TEST(StyleSheetTest, ReadsRulesAndTheirLastValue) {
    const auto rules = StyleSheet::Parse(
        "/* Style: T */\nQLabel#a { color: #010203; /* a } comment */ color: #040506 }\n"
        "QMenu::item:selected {\n  background-color: #cce8ff;\n}\nQLabel#a { border: none; }\n"
        "QBroken { color: #ffffff");
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(StyleSheet::Value(rules, "QLabel#a", "color"), "#040506");
    EXPECT_EQ(StyleSheet::Value(rules, "QLabel#a", "border"), "none");
    EXPECT_EQ(StyleSheet::Value(rules, "QMenu::item:selected", "background-color"), "#cce8ff");
    EXPECT_EQ(StyleSheet::Value(rules, "QMenu::item", "background-color"), std::nullopt);
    EXPECT_EQ(StyleSheet::Value(rules, "QBroken", "color"), std::nullopt);
}

TEST(StyleSheetTest, ReadsPixelLengths) {
    EXPECT_EQ(StyleSheet::Lengths("4px 28px 4px 24px"), (std::vector<int>{4, 28, 4, 24}));
    EXPECT_EQ(StyleSheet::Lengths("2px 0px"), (std::vector<int>{2, 0}));
    EXPECT_EQ(StyleSheet::Lengths("1px solid #112233"), (std::vector<int>{1}));
    EXPECT_EQ(StyleSheet::Lengths("3em 10%"), (std::vector<int>{}));
}

TEST(VisualStyleTest, TakesItsColoursAndSpacingFromTheSheet) {
    const TLook base = SystemLook();
    const TLook look = LookFromStyleSheet(
        "QWidget#Form1 { background-color: #f0f0f0; color: #000001; }\n"
        "QFrame#spnl1 { background-color: qlineargradient(stop: 0 #ffffff, stop: 1 #e5f1fb); }\n"
        "QLabel#lblDoExtract { color: #003d73; }\n"
        "QLabel#Label1 { color: #0066b4; }\n"
        "QLabel#Label1:hover { color: #0078d7; text-decoration: underline; }\n"
        "QProgressBar#ProgressBar1 { background-color: #e6e6e6; border: 1px solid #bcbcbc; }\n"
        "QProgressBar#ProgressBar1::chunk { background-color: #0078d7; }\n"
        "QMenu { background-color: #f2f2f2; }\n"
        "QMenu::item { color: #000002; padding: 4px 28px; }\n"
        "QMenu::item:selected { background-color: #cce8ff; color: #000003; }\n",
        base);
    EXPECT_EQ(look.Window, RGB(0xf0, 0xf0, 0xf0));
    EXPECT_EQ(look.WindowText, RGB(0, 0, 1));
    EXPECT_EQ(look.PanelTop, RGB(0xff, 0xff, 0xff));
    EXPECT_EQ(look.PanelBottom, RGB(0xe5, 0xf1, 0xfb));
    EXPECT_EQ(look.Status, RGB(0x00, 0x3d, 0x73));
    EXPECT_EQ(look.Link, RGB(0x00, 0x66, 0xb4));
    EXPECT_EQ(look.LinkHover, RGB(0x00, 0x78, 0xd7));
    EXPECT_TRUE(look.LinkHoverUnderline);
    EXPECT_EQ(look.BarBackground, RGB(0xe6, 0xe6, 0xe6));
    EXPECT_EQ(look.BarBorder, RGB(0xbc, 0xbc, 0xbc));
    EXPECT_EQ(look.BarChunk, RGB(0x00, 0x78, 0xd7));
    EXPECT_EQ(look.MenuBackground, RGB(0xf2, 0xf2, 0xf2));
    EXPECT_EQ(look.MenuText, RGB(0, 0, 2));
    EXPECT_EQ(look.MenuSelected, RGB(0xcc, 0xe8, 0xff));
    EXPECT_EQ(look.MenuSelectedText, RGB(0, 0, 3));
    // Two lengths: vertical, then horizontal.
    EXPECT_EQ(look.MenuItemTop, 4);
    EXPECT_EQ(look.MenuItemBottom, 4);
    EXPECT_EQ(look.MenuItemLeft, 28);
    EXPECT_EQ(look.MenuItemRight, 28);
}

TEST(VisualStyleTest, KeepsWhatTheSheetLeavesOut) {
    const TLook base = SystemLook();
    const TLook look = LookFromStyleSheet("QLabel#Label1 { color: #0066b4; }", base);
    EXPECT_EQ(look.Link, RGB(0x00, 0x66, 0xb4));
    // The hover colour follows the link's own when the sheet has none.
    EXPECT_EQ(look.LinkHover, RGB(0x00, 0x66, 0xb4));
    EXPECT_EQ(look.Window, base.Window);
    EXPECT_EQ(look.PanelTop, base.PanelTop);
    EXPECT_EQ(look.BarChunk, base.BarChunk);
    EXPECT_EQ(look.MenuItemLeft, base.MenuItemLeft);
}

TEST(VisualStyleTest, FindsTheStyleItCarriesWhateverTheLetterCase) {
    for (const char16_t* name : {u"Windows10 Blue", u"windows10 BLUE"}) {
        const auto sheet = FindStyleSheet(name);
        ASSERT_TRUE(sheet.has_value());
        EXPECT_EQ(StyleSheet::DeclaredName(*sheet), "Windows10 Blue");
        // The sheet the Qt window applies, whole: its selectors are there to be read.
        EXPECT_TRUE(
            StyleSheet::Value(StyleSheet::Parse(*sheet), "QFrame#spnl1", "background-color"));
    }
    EXPECT_FALSE(FindStyleSheet(u"Windows10 Red").has_value());
    EXPECT_FALSE(FindStyleSheet(u"Windows10").has_value());
}

}  // namespace

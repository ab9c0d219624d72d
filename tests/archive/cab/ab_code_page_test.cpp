#include "archive/cab/ab_code_page.h"

#include <gtest/gtest.h>

using namespace pelmora::codepage;

namespace {

struct NarrowCase {
    const char* label;
    std::string narrow;
    std::u16string text;
};

class NarrowCodePageTest : public ::testing::TestWithParam<NarrowCase> {};

TEST_P(NarrowCodePageTest, ConvertsBothWays) {
    const auto& c = GetParam();
    EXPECT_EQ(narrowToUtf16(c.narrow), c.text);
    EXPECT_EQ(utf16ToNarrow(c.text), c.narrow);
}

INSTANTIATE_TEST_SUITE_P(
    Windows1252, NarrowCodePageTest,
    ::testing::Values(NarrowCase{"Ascii", "Autumn.theme", u"Autumn.theme"},
                      NarrowCase{"Latin1", "Caf\xE9 \xC5land \xFF", u"Caf\u00E9 \u00C5land \u00FF"},
                      NarrowCase{"HighControls", "\x80 \x8A \x9F \x85",
                                 u"\u20AC \u0160 \u0178 \u2026"},
                      NarrowCase{"UndefinedBytesKeepTheirValue", "\x81\x8D\x8F\x90\x9D",
                                 u"\u0081\u008D\u008F\u0090\u009D"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(NarrowCodePage, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    EXPECT_EQ(utf16ToNarrow(u"\u03A9mega \u6771.jpg"), "?mega ?.jpg");
    EXPECT_EQ(utf16ToNarrow(u"\U0001F600.png"), "?.png");  // one mark for a surrogate pair
    // No look-alike stands in: a full-width backslash must not become a folder separator.
    EXPECT_EQ(utf16ToNarrow(u"..\uFF3Cx.jpg"), "..?x.jpg");
}

struct PathCase {
    const char* label;
    std::u16string path;
    std::string narrow;  // as the library is handed it
};

class LibraryPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(LibraryPathTest, EverySegmentComesBack) {
    const auto& c = GetParam();
    EXPECT_EQ(pathToNarrow(c.path), c.narrow);
    EXPECT_EQ(narrowToPath(c.narrow), c.path);
}

INSTANTIATE_TEST_SUITE_P(
    Segments, LibraryPathTest,
    ::testing::Values(
        PathCase{"Ascii", u"/packs/Autumn.themepack", "/packs/Autumn.themepack"},
        PathCase{"LatinStaysInTheCodePage", u"/Caf\u00E9/A.themepack", "/Caf\xE9/A.themepack"},
        PathCase{"OtherScriptsInUtf8", u"/packs/\u79CB.themepack", "/packs/\xE7\xA7\x8B.themepack"},
        PathCase{"EachSegmentItsOwnWay", u"/Caf\u00E9/\u6771\u4EAC/\u00C5.cab",
                 "/Caf\xE9/\xE6\x9D\xB1\xE4\xBA\xAC/\xC5.cab"},
        PathCase{"ASegmentMixingBothIsUtf8", u"/Caf\u00E9 \u6771/x", "/Caf\xC3\xA9 \xE6\x9D\xB1/x"},
        PathCase{"WindowsSeparators", u"C:\\Users\\\u79CB\\x.cab",
                 "C:\\Users\\\xE7\xA7\x8B\\x.cab"},
        // Code-page text that happens to be well-formed UTF-8 of a Latin letter stays
        // code-page text.
        PathCase{"LatinThatLooksLikeUtf8", u"/\u00C3\u00A9/x", "/\xC3\xA9/x"},
        PathCase{"EmptySegments", u"//a//", "//a//"}),
    [](const auto& info) { return std::string(info.param.label); });

// The library joins the folder we gave it with a next cabinet's name from the cabinet: the
// name is code-page text, whatever the folder was.
TEST(LibraryPath, ANextCabinetNameJoinedToAUtf8Folder) {
    EXPECT_EQ(narrowToPath("/\xE7\xA7\x8B/PACK\xE9.CAB"), u"/\u79CB/PACK\u00E9.CAB");
}

struct Utf8Case {
    const char* label;
    std::string utf8;
    std::u16string text;
};

class Utf8Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Test, Decodes) {
    EXPECT_EQ(utf8ToUtf16(GetParam().utf8), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8Test,
    ::testing::Values(Utf8Case{"TwoBytes", "Caf\xC3\xA9", u"Caf\u00E9"},
                      Utf8Case{"ThreeBytes", "\xE6\x9D\xB1.jpg", u"\u6771.jpg"},
                      Utf8Case{"FourBytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
                      Utf8Case{"Truncated", "a\xE6\x9D", u"a\uFFFD"},
                      Utf8Case{"Overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
                      Utf8Case{"StrayContinuation", "\x80x", u"\uFFFDx"},
                      Utf8Case{"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Utf8, RoundTripsEveryPlane) {
    std::u16string text = u"a\u00E9\u6771\U0001F600z";
    EXPECT_EQ(utf8ToUtf16(utf16ToUtf8(text)), text);
}

}  // namespace

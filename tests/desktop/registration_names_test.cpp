// The names of a registration's files: cut by their encoded length between characters, made
// of characters a file name can hold, and kept apart by the hash of what they stand for.
#include "desktop/registration_names.h"

#include <gtest/gtest.h>

#include "util/utf16_text.h"

namespace {

struct CutCase {
    const char* title;
    std::u16string text;
    size_t maxBytes;
    std::u16string cut;
};

class CutToUtf8BytesTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutToUtf8BytesTest, CutsBetweenCharacters) {
    const CutCase& c = GetParam();
    const std::u16string cut = CutToUtf8Bytes(c.text, c.maxBytes);
    EXPECT_EQ(cut, c.cut);
    EXPECT_LE(utf16ToUtf8(cut).size(), c.maxBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CutToUtf8BytesTest,
    ::testing::Values(
        CutCase{"ShortEnough", u"Autumn", 6, u"Autumn"}, CutCase{"Ascii", u"Autumn", 3, u"Aut"},
        // Three bytes each: 255 bytes hold 85 of them, 254 only 84.
        CutCase{"CjkAtTheLimit", std::u16string(90, u'\u79cb'), 255, std::u16string(85, u'\u79cb')},
        CutCase{"CjkOneShort", std::u16string(90, u'\u79cb'), 254, std::u16string(84, u'\u79cb')},
        // A surrogate pair is four bytes, never cut in half.
        CutCase{"PairNotSplit", u"a\U0001F341b", 4, u"a"},
        CutCase{"PairWhole", u"a\U0001F341b", 5, u"a\U0001F341"},
        CutCase{"LoneSurrogateCountsAsReplacement", u"\xD800z", 3, u"\xD800"},
        CutCase{"Nothing", u"x", 0, u""}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(RegistrationId, ReplacesWhatNamesCannotHoldAndTellsAlikeNamesApart) {
    const std::u16string slash = RegistrationId(u"A/B", u"/packs/A/B");
    const std::u16string colon = RegistrationId(u"A:B", u"/packs/A:B");
    EXPECT_TRUE(slash.starts_with(u"A_B-")) << utf16ToUtf8(slash);
    EXPECT_TRUE(colon.starts_with(u"A_B-")) << utf16ToUtf8(colon);
    EXPECT_NE(slash, colon);
    EXPECT_EQ(RegistrationId(u"A/B", u"/packs/A/B"), slash) << "the same folder, the same id";
    EXPECT_EQ(RegistrationId(u"x\x1b\ny\u0085", u"p"), RegistrationId(u"x__y_", u"p"));
}

TEST(RegistrationId, KeepsEveryFileNameWithinTheLimit) {
    // 90 CJK characters (270 bytes) share their first 80 with another name.
    const std::u16string longName(90, u'\u79cb');
    const std::u16string other = std::u16string(80, u'\u79cb') + u"xyz";
    const std::u16string id = RegistrationId(longName, u"/a/" + longName);
    const std::string fileName = utf16ToUtf8(RegistrationFileStem(id) + u".xml");
    EXPECT_LE(fileName.size(), kLongestFileNameBytes);
    EXPECT_GT(fileName.size(), kLongestFileNameBytes - 3) << "cut no shorter than it must be";
    EXPECT_NE(id, RegistrationId(other, u"/a/" + other));
}

}  // namespace

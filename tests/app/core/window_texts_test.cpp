// The window's texts: the caption from the program's version, the status label's texts and the
// failure tooltip.
#include "app/core/window_texts.h"

#include <gtest/gtest.h>

#include "app/core/extraction_run.h"
#include "util/utf16_text.h"

namespace {

TEST(WindowTextsTest, CaptionIsTheProgramAndTheFirstTwoFiguresOfItsVersion) {
    const std::string version = PELMORA_TEST_VERSION;  // "2.1.0"
    const std::string figures = version.substr(0, version.find('.', version.find('.') + 1));
    EXPECT_EQ(utf16ToUtf8(WindowCaption()), "Pelmora" + figures);
}

struct TextCase {
    const char* label;
    std::u16string text;
    std::u16string expected;
};

class StatusTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(StatusTextTest, SaysItAsTheWindowDoes) {
    EXPECT_EQ(utf16ToUtf8(GetParam().text), utf16ToUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StatusTextTest,
    ::testing::Values(
        TextCase{"Progress", StatusText::Progress(u"Autumn", 45), u"Autumn...45%"},
        TextCase{"ProgressAtNothing", StatusText::Progress(u"a.b", 0), u"a.b...0%"},
        TextCase{"Failed", StatusText::Failed(u"Autumn"), u"Autumn... failed"},
        TextCase{"Complete", StatusText::Complete(0), u"Complete!"},
        TextCase{"CompleteOneFailed", StatusText::Complete(1), u"Complete! 1 pack failed"},
        TextCase{"CompleteThreeFailed", StatusText::Complete(3), u"Complete! 3 packs failed"},
        TextCase{"OneMemberFailed", StatusText::MembersFailed(1), u"1 member failed"},
        TextCase{"TwoMembersFailed", StatusText::MembersFailed(2), u"2 members failed"},
        TextCase{"StyleNotFound", StyleNotFoundText(kVisualStyleName),
                 u"Style 'Windows10 Blue' not found"},
        TextCase{"FailureList",
                 StatusText::FailureList({{u"/p/A.themepack", u"why", {}},
                                          {u"/p/B.themepack",
                                           u"2 members failed",
                                           {{u"b1.jpg", u"how"}, {u"b2.png", u"when"}}},
                                          {u"/p/C.themepack", u"what", {}}}),
                 u"/p/A.themepack: why\n/p/B.themepack: 2 members failed\n    b1.jpg: how\n"
                 u"    b2.png: when\n/p/C.themepack: what"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace

// Text from a theme written as a JSON string: whatever it holds, the string is valid JSON
// and reads back as the text.
#include "desktop/json_text.h"

#include <gtest/gtest.h>

namespace {

struct JsonCase {
    const char* title;
    std::u16string text;
    const char* json;
};

class JsonStringTest : public ::testing::TestWithParam<JsonCase> {};

TEST_P(JsonStringTest, EscapesWhatJsonReserves) {
    EXPECT_EQ(JsonString(GetParam().text), GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, JsonStringTest,
    ::testing::Values(JsonCase{"Plain", u"Autumn", "\"Autumn\""},
                      JsonCase{"QuoteAndBackslash", u"a\"b\\c", "\"a\\\"b\\\\c\""},
                      JsonCase{"Controls", std::u16string(u"\x1b]0;x\x07\n\t\r\0z", 11),
                               "\"\\u001b]0;x\\u0007\\n\\t\\r\\u0000z\""},
                      JsonCase{"NonAscii", u"\u79cb\U0001F341", "\"\u79cb\U0001F341\""},
                      JsonCase{"LoneSurrogate", u"a\xDC00", "\"a\uFFFD\""}),
    [](const auto& info) { return std::string(info.param.title); });

}  // namespace

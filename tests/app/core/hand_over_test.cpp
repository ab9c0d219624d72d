// The hand-over message between two starts of the program: packs arrive whole and in order
// however the bytes are cut; anything that is not such a message, or is larger than a window
// takes, is refused, and a length beyond the limit before any of its payload is held.
#include "app/core/hand_over.h"

#include <gtest/gtest.h>

#include "util/utf16_text.h"

namespace {

using HandOver::TReader;
using State = HandOver::TReader::TState;

std::vector<std::u16string> manyPacks(int count) {
    std::vector<std::u16string> packs;
    for (int i = 0; i < count; ++i) {
        packs.push_back(utf8ToUtf16("/a/long/folder/name/pack" + std::to_string(i) + ".themepack"));
    }
    return packs;
}

struct RoundTripCase {
    const char* label;
    std::vector<std::u16string> packs;
};

class RoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTripTest, PacksArriveWholeAndInOrder) {
    const auto message = HandOver::Encode(GetParam().packs);
    ASSERT_TRUE(message);
    TReader whole;
    EXPECT_EQ(whole.Feed(*message), State::rsComplete);
    EXPECT_EQ(whole.Packs(), GetParam().packs);
    EXPECT_EQ(whole.Wanted(), 0u);

    // Byte by byte, as a slow channel may deliver them, never more than the reader asks for.
    TReader piecemeal;
    for (size_t i = 0; i < message->size(); ++i) {
        ASSERT_GE(piecemeal.Wanted(), 1u) << i;
        ASSERT_NE(piecemeal.Feed(std::string_view(*message).substr(i, 1)), State::rsRefused) << i;
    }
    EXPECT_EQ(piecemeal.State(), State::rsComplete);
    EXPECT_EQ(piecemeal.Packs(), GetParam().packs);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, RoundTripTest,
    ::testing::Values(RoundTripCase{"One", {u"/home/u/Autumn.themepack"}},
                      RoundTripCase{"SeveralInOrder",
                                    {u"/p/c.themepack", u"/p/a.deskthemepack", u"/p/b.themepack"}},
                      RoundTripCase{"BlanksAndOtherScripts",
                                    {u"/p/my packs/\u00c9t\u00e9 \u00e0 Paris.themepack",
                                     u"/p/\u65e5\u672c.themepack", u"/p/\U0001F342.themepack"}},
                      RoundTripCase{"WindowsPaths", {u"C:\\Users\\Ann\\Autumn.themepack"}},
                      // A length past 255 bytes needs every byte of the length field.
                      RoundTripCase{"FiveHundredPacks", manyPacks(500)}),
    [](const auto& info) { return std::string(info.param.label); });

struct RefusalCase {
    const char* label;
    std::string bytes;
    size_t refusedAfter;  // bytes taken when the reader refuses
};

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, RefusesWhatIsNotAMessageOfOurs) {
    const RefusalCase& c = GetParam();
    TReader reader(100);
    size_t taken = 0;
    while (taken < c.bytes.size() && reader.State() == State::rsReading) {
        const size_t step = std::max<size_t>(1, std::min(reader.Wanted(), c.bytes.size() - taken));
        reader.Feed(std::string_view(c.bytes).substr(taken, step));
        taken += step;
    }
    EXPECT_EQ(reader.State(), State::rsRefused);
    EXPECT_EQ(taken, c.refusedAfter);
    EXPECT_TRUE(reader.Packs().empty());
    EXPECT_EQ(reader.Wanted(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, RefusalTest,
    ::testing::Values(RefusalCase{"WrongTag", std::string("X\0\0\0\4ab\0\0", 9), 5},
                      // With a limit of 100, a length of 101 is refused on its header alone.
                      RefusalCase{"LengthBeyondTheLimit",
                                  std::string("P\0\0\0\x65", 5) + std::string(101, 'a'), 5},
                      RefusalCase{"LengthBeyondAnyCommandLine", std::string("P\x7f\xff\xff\xff", 5),
                                  5},
                      RefusalCase{"LastPathWithoutItsNull", std::string("P\0\0\0\3abc", 8), 8}),
    [](const auto& info) { return std::string(info.param.label); });

// A caller that goes on after its message is not one of ours, whether the rest comes with the
// message or after it.
TEST(HandOverTest, MoreThanTheMessageIsRefused) {
    const std::string message("P\0\0\0\2a\0", 7);
    TReader together;
    EXPECT_EQ(together.Feed(message + "b"), State::rsRefused);
    EXPECT_TRUE(together.Packs().empty());
    TReader after;
    EXPECT_EQ(after.Feed(message), State::rsComplete);
    EXPECT_EQ(after.Feed("b"), State::rsRefused);
}

TEST(HandOverTest, PayloadAtTheLimitIsTakenAndOneByteMoreIsNot) {
    // Two packs of 49 bytes and their nulls: 100 bytes.
    const std::vector<std::u16string> atLimit{std::u16string(49, u'a'), std::u16string(49, u'b')};
    const auto message = HandOver::Encode(atLimit, 100);
    ASSERT_TRUE(message);
    TReader reader(100);
    EXPECT_EQ(reader.Feed(*message), State::rsComplete);
    EXPECT_EQ(reader.Packs(), atLimit);
    EXPECT_FALSE(HandOver::Encode({std::u16string(49, u'a'), std::u16string(50, u'b')}, 100));
}

TEST(HandOverTest, DefaultLimitTakesACommandLineOfLongPaths) {
    const HandOver::TLimits limits;
    const std::vector<std::u16string> longest(64, std::u16string(4095, u'x'));
    EXPECT_TRUE(HandOver::Encode(longest, limits.LargestPayload));
    EXPECT_FALSE(HandOver::Encode(std::vector<std::u16string>(65, std::u16string(4095, u'x')),
                                  limits.LargestPayload));
}

struct ArgumentsCase {
    const char* label;
    std::u16string argument;
    std::u16string expected;  // empty: left out
};

class PacksFromArgumentsTest : public ::testing::TestWithParam<ArgumentsCase> {};

#ifdef _WIN32
const std::u16string kHere = u"C:\\Users\\Ann\\Downloads";
#else
const std::u16string kHere = u"/home/ann/Downloads";
#endif

TEST_P(PacksFromArgumentsTest, BecomeFullPaths) {
    const ArgumentsCase& c = GetParam();
    const auto packs = PacksFromArguments({c.argument}, kHere);
    EXPECT_EQ(packs, c.expected.empty() ? std::vector<std::u16string>{}
                                        : std::vector<std::u16string>{c.expected});
}

INSTANTIATE_TEST_SUITE_P(Arguments, PacksFromArgumentsTest,
                         ::testing::Values(
#ifdef _WIN32
                             ArgumentsCase{"Relative", u"Autumn.themepack",
                                           u"C:\\Users\\Ann\\Downloads\\Autumn.themepack"},
                             ArgumentsCase{"UpAndDown", u"sub/../Winter.deskthemepack",
                                           u"C:\\Users\\Ann\\Downloads\\Winter.deskthemepack"},
                             ArgumentsCase{"Absolute", u"D:\\Packs\\Spring.themepack",
                                           u"D:\\Packs\\Spring.themepack"},
                             ArgumentsCase{"RootOfTheDrive", u"\\Packs\\Spring.themepack",
                                           u"C:\\Packs\\Spring.themepack"},
#else
        ArgumentsCase{"Relative", u"Autumn.themepack", u"/home/ann/Downloads/Autumn.themepack"},
        ArgumentsCase{"UpAndDown", u"sub/../Winter.deskthemepack",
                      u"/home/ann/Downloads/Winter.deskthemepack"},
        ArgumentsCase{"Absolute", u"/abs/Spring.themepack", u"/abs/Spring.themepack"},
        ArgumentsCase{"ParentFolder", u"../Summer.themepack", u"/home/ann/Summer.themepack"},
#endif
                             ArgumentsCase{"Empty", u"", u""}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace

// pelmora-pack's command line: options and their values, what counts as misuse, and how the
// pack and the theme's name follow from each other.
#include "maker/pack_command_line.h"

#include <gtest/gtest.h>

#include "maker/pack_making.h"
#include "support/scratch_folder.h"
#include "util/utf16_text.h"

namespace {

using P = TWallpaperPlacement;

std::vector<std::u16string> words(const std::vector<const char*>& args) {
    std::vector<std::u16string> result;
    for (const char* arg : args) result.push_back(utf8ToUtf16(arg));
    return result;
}

// What a command line gives; a field left out is the program's default.
struct GoodCase {
    const char* title = "";
    std::vector<const char*> args{};
    const char* output = "";
    const char* name = "";
    uint32_t interval = 1800000;
    bool shuffle = false;
    P position = P::wpFill;
    std::optional<TRgbColor> colour{};
    TPackCompression compression = TPackCompression::pcAuto;
    bool recurse = false, quiet = false;
    std::vector<const char*> sources{};
};

class GoodPackCommandLines : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodPackCommandLines, AreReadIntoOptions) {
    const GoodCase& c = GetParam();
    const TParsedPackCommandLine parsed = ParsePackCommandLine(words(c.args));
    ASSERT_EQ(parsed.Action, TPackAction::paRun) << parsed.Error;
    const TPackOptions& o = parsed.Options;
    EXPECT_EQ(utf16ToUtf8(o.Output), c.output);
    EXPECT_EQ(utf16ToUtf8(o.Name), c.name);
    EXPECT_EQ(o.IntervalMs, c.interval);
    EXPECT_EQ(o.Shuffle, c.shuffle);
    EXPECT_EQ(o.Position, c.position);
    EXPECT_EQ(o.Colour, c.colour);
    EXPECT_EQ(o.Compression, c.compression);
    EXPECT_EQ(o.Recurse, c.recurse);
    EXPECT_EQ(o.Quiet, c.quiet);
    EXPECT_EQ(o.Sources, words(c.sources));
}

INSTANTIATE_TEST_SUITE_P(
    Options, GoodPackCommandLines,
    ::testing::Values(
        GoodCase{.title = "Defaults", .args = {"pics"}, .sources = {"pics"}},
        GoodCase{.title = "Everything",
                 .args = {"-o", "A.themepack", "--name", "Осень", "--interval", "90s", "--shuffle",
                          "--position", "centre", "--colour", "0,99,177", "-z", "mszip", "-r", "-q",
                          "a.jpg", "pics"},
                 .output = "A.themepack",
                 .name = "Осень",
                 .interval = 90000,
                 .shuffle = true,
                 .position = P::wpCenter,
                 .colour = TRgbColor{0, 99, 177},
                 .compression = TPackCompression::pcMszip,
                 .recurse = true,
                 .quiet = true,
                 .sources = {"a.jpg", "pics"}},
        GoodCase{.title = "LongFormsWithValuesAttached",
                 .args = {"--output=B", "--interval=2h", "--position=span", "--color=#FF8000",
                          "--compression=none", "--recursive", "--quiet", "x"},
                 .output = "B",
                 .interval = 7200000,
                 .position = P::wpSpan,
                 .colour = TRgbColor{255, 128, 0},
                 .compression = TPackCompression::pcStored,
                 .recurse = true,
                 .quiet = true,
                 .sources = {"x"}},
        GoodCase{.title = "GroupedFlags",
                 .args = {"-rqzlzx", "-oOut", "x"},
                 .output = "Out",
                 .compression = TPackCompression::pcLzx,
                 .recurse = true,
                 .quiet = true,
                 .sources = {"x"}},
        GoodCase{.title = "AmericanCentre",
                 .args = {"--position", "center", "x"},
                 .position = P::wpCenter,
                 .sources = {"x"}},
        GoodCase{
            .title = "DoubleDashEndsOptions", .args = {"--", "-q.jpg"}, .sources = {"-q.jpg"}}),
    [](const auto& info) { return std::string(info.param.title); });

struct BadCase {
    const char* title;
    std::vector<const char*> args;
    const char* error;
};

class BadPackCommandLines : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadPackCommandLines, AreUsageErrorsThatSayWhy) {
    const BadCase& c = GetParam();
    const TParsedPackCommandLine parsed = ParsePackCommandLine(words(c.args));
    EXPECT_EQ(parsed.Action, TPackAction::paUsageError);
    EXPECT_EQ(parsed.Error, c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Misuse, BadPackCommandLines,
    ::testing::Values(
        BadCase{"NothingToPack", {"-q"}, "no picture or folder given"},
        BadCase{"UnknownOption", {"--bogus", "x"}, "unknown option --bogus"},
        BadCase{"MissingValue", {"x", "--interval"}, "option --interval needs a value"},
        BadCase{"NoUnit",
                {"--interval", "30", "x"},
                "invalid duration '30' for --interval (90s, 30m, 2h, 1h30m; 1 second to 1193 "
                "hours)"},
        BadCase{"UnknownPosition",
                {"--position", "zoom", "x"},
                "unknown position 'zoom' (fill, fit, stretch, centre, tile or span)"},
        BadCase{"ColourOutOfRange",
                {"--colour", "256,0,0", "x"},
                "invalid colour '256,0,0' for --colour (R,G,B with each 0 to 255, or #RRGGBB)"},
        BadCase{"UnknownCompression",
                {"-z", "lzma", "x"},
                "unknown compression 'lzma' (auto, lzx, mszip or none)"},
        BadCase{"NameWithALineBreak",
                {"--name", "a\nb", "x"},
                "the theme's name cannot hold control characters"},
        BadCase{"NameLikeAResource",
                {"--name", "@themeui.dll,-2013", "x"},
                "the theme's name cannot start with @"}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(PackCommandLine, HelpAndVersionWinOverWhatFollows) {
    EXPECT_EQ(ParsePackCommandLine(words({"--help", "--bogus"})).Action, TPackAction::paHelp);
    EXPECT_EQ(ParsePackCommandLine(words({"--version"})).Action, TPackAction::paVersion);
    EXPECT_EQ(ParsePackCommandLine(words({"--bogus", "--help"})).Action, TPackAction::paUsageError);
    EXPECT_NE(PackHelpText().find(kPackUsageLine), std::string::npos);
}

struct DurationCase {
    const char* text;
    std::optional<uint32_t> ms;
};

class DurationTest : public ::testing::TestWithParam<DurationCase> {};

TEST_P(DurationTest, IsReadInMilliseconds) {
    EXPECT_EQ(ParseDuration(utf8ToUtf16(GetParam().text)), GetParam().ms) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Durations, DurationTest,
    ::testing::Values(DurationCase{"90s", 90000}, DurationCase{"30m", 1800000},
                      DurationCase{"2h", 7200000}, DurationCase{"1h30m", 5400000},
                      DurationCase{"1s", 1000}, DurationCase{"1193h", 4294800000u},
                      DurationCase{"1194h", std::nullopt}, DurationCase{"0s", std::nullopt},
                      DurationCase{"", std::nullopt}, DurationCase{"m", std::nullopt},
                      DurationCase{"10", std::nullopt}, DurationCase{"1h30", std::nullopt},
                      DurationCase{"5d", std::nullopt}, DurationCase{"-5s", std::nullopt},
                      DurationCase{"99999999999999s", std::nullopt}));

struct ColourCase {
    const char* text;
    std::optional<TRgbColor> colour;
};

class ColourTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourTest, IsReadAsThreeBytes) {
    EXPECT_EQ(ParseColour(utf8ToUtf16(GetParam().text)), GetParam().colour) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Colours, ColourTest,
    ::testing::Values(ColourCase{"0,99,177", TRgbColor{0, 99, 177}},
                      ColourCase{"255,255,255", TRgbColor{255, 255, 255}},
                      ColourCase{"#0063b1", TRgbColor{0, 99, 177}}, ColourCase{"1,2", std::nullopt},
                      ColourCase{"1,2,3,4", std::nullopt}, ColourCase{"1,,3", std::nullopt},
                      ColourCase{"1, 2,3", std::nullopt}, ColourCase{"#12345G", std::nullopt},
                      ColourCase{"#12345", std::nullopt}, ColourCase{"", std::nullopt}));

// The pack and the theme's name, each from the other or from the first source.
struct TargetCase {
    const char* title;
    const char* output;
    const char* name;
    const char* source;  // under the scratch folder; "dir/" is made as a folder
    const char* wantOutput;
    const char* wantName;
};

class ResolveTargetTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(ResolveTargetTest, FollowEachOther) {
    const TargetCase& c = GetParam();
    testsupport::ScratchFolder scratch;
    std::string source = c.source;
    if (source.ends_with("/")) {
        scratch.makeFolder(source);
    } else {
        scratch.writeFile(source);
    }
    TPackOptions options;
    options.Output = utf8ToUtf16(c.output);
    options.Name = utf8ToUtf16(c.name);
    options.Sources = {utf8ToUtf16(scratch.file(source))};
    const TPackTarget target = ResolvePackTarget(options);
    EXPECT_EQ(utf16ToUtf8(target.Output), c.wantOutput);
    EXPECT_EQ(utf16ToUtf8(target.Name), c.wantName);
}

INSTANTIATE_TEST_SUITE_P(Targets, ResolveTargetTest,
                         ::testing::Values(TargetCase{"NameFromOutput", "out/Winter.themepack", "",
                                                      "a.jpg", "out/Winter.themepack", "Winter"},
                                           TargetCase{"OutputFromName", "", "Осень: 2024", "a.jpg",
                                                      "Осень_ 2024.deskthemepack", "Осень: 2024"},
                                           TargetCase{"BothGiven", "x.DeskThemePack", "Y", "a.jpg",
                                                      "x.DeskThemePack", "Y"},
                                           TargetCase{"ExtensionAdded", "Spring", "", "a.jpg",
                                                      "Spring.deskthemepack", "Spring"},
                                           TargetCase{"OtherExtensionKept", "pack.cab", "", "a.jpg",
                                                      "pack.cab.deskthemepack", "pack.cab"},
                                           TargetCase{"FromAFolder", "", "", "Summer.2024/",
                                                      "Summer.2024.deskthemepack", "Summer.2024"},
                                           TargetCase{"FromAPicture", "", "", "beach.jpg",
                                                      "beach.deskthemepack", "beach"}),
                         [](const auto& info) { return std::string(info.param.title); });

}  // namespace

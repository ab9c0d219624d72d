// pelmora-extract's command line: options, grouped flags, values, and what counts as misuse.
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include "util/utf16_text.h"

namespace {

std::vector<std::u16string> words(const std::vector<const char*>& args) {
    std::vector<std::u16string> result;
    for (const char* arg : args) result.push_back(utf8ToUtf16(arg));
    return result;
}

// What a command line gives; a field left out is the program's default.
struct GoodCase {
    const char* title = "";
    std::vector<const char*> args{};
    const char16_t* target = u"";
    const char16_t* mask = u"*.jpg;*.png";
    bool all = false, paths = false, list = false, quiet = false;
    size_t jobs = 0;
    std::vector<const char*> packs{};
};

class GoodCommandLines : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodCommandLines, AreReadIntoOptions) {
    const GoodCase& c = GetParam();
    const TParsedCommandLine parsed = ParseCommandLine(words(c.args));
    ASSERT_EQ(parsed.Action, TCliAction::caRun) << parsed.Error;
    const TCliOptions& o = parsed.Options;
    EXPECT_EQ(o.TargetFolder, c.target);
    EXPECT_EQ(o.MemberMask(), c.mask);
    EXPECT_EQ(o.AllMembers, c.all);
    EXPECT_EQ(o.RestorePaths, c.paths);
    EXPECT_EQ(o.List, c.list);
    EXPECT_EQ(o.Quiet, c.quiet);
    EXPECT_EQ(o.Jobs, c.jobs);
    EXPECT_EQ(o.Packs, words(c.packs));
}

INSTANTIATE_TEST_SUITE_P(
    Options, GoodCommandLines,
    ::testing::Values(
        GoodCase{.title = "Defaults", .args = {"A.themepack"}, .packs = {"A.themepack"}},
        GoodCase{.title = "SeparateFlags",
                 .args = {"-d", "out", "-m", "*.bmp", "-p", "-l", "-q", "A", "B"},
                 .target = u"out",
                 .mask = u"*.bmp",
                 .paths = true,
                 .list = true,
                 .quiet = true,
                 .packs = {"A", "B"}},
        GoodCase{.title = "GroupedFlagsAndAttachedValue",
                 .args = {"-apqdout dir", "A"},
                 .target = u"out dir",
                 .mask = u"*",
                 .all = true,
                 .paths = true,
                 .quiet = true,
                 .packs = {"A"}},
        GoodCase{.title = "LongForms",
                 .args = {"--directory=out", "--mask", "*.theme", "--paths", "--list", "A"},
                 .target = u"out",
                 .mask = u"*.theme",
                 .paths = true,
                 .list = true,
                 .packs = {"A"}},
        GoodCase{.title = "PacksBetweenOptions",
                 .args = {"A", "-a", "B"},
                 .mask = u"*",
                 .all = true,
                 .packs = {"A", "B"}},
        GoodCase{.title = "Jobs", .args = {"-j", "2", "A"}, .jobs = 2, .packs = {"A"}},
        GoodCase{.title = "JobsGroupedAndLong",
                 .args = {"-qj1", "--jobs=64", "A"},
                 .quiet = true,
                 .jobs = 64,
                 .packs = {"A"}},
        GoodCase{.title = "DoubleDashEndsOptions",
                 .args = {"--", "-q.themepack", "-"},
                 .packs = {"-q.themepack", "-"}}),
    [](const auto& info) { return std::string(info.param.title); });

struct ModeCase {
    const char* title;
    std::vector<const char*> args;
    bool backgrounds, spotlight, quiet;
    size_t packs;
    bool forget = false;
    std::optional<std::vector<TDesktop>> desktops = {};
    const char16_t* slideshow = u"";
};

class ModeCommandLines : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ModeCommandLines, SelectBackgroundsOrTheSpotlightHarvest) {
    const ModeCase& c = GetParam();
    const TParsedCommandLine parsed = ParseCommandLine(words(c.args));
    ASSERT_EQ(parsed.Action, TCliAction::caRun) << parsed.Error;
    EXPECT_EQ(parsed.Options.Backgrounds, c.backgrounds);
    EXPECT_EQ(parsed.Options.Spotlight, c.spotlight);
    EXPECT_EQ(parsed.Options.Quiet, c.quiet);
    EXPECT_EQ(parsed.Options.Packs.size(), c.packs);
    EXPECT_EQ(parsed.Options.Forget, c.forget);
    EXPECT_EQ(parsed.Options.Desktops, c.desktops);
    EXPECT_EQ(parsed.Options.Slideshow, c.slideshow);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ModeCommandLines,
    ::testing::Values(
        ModeCase{"ShortBackgrounds", {"-qb", "A", "B"}, true, false, true, 2},
        ModeCase{"LongBackgrounds", {"--backgrounds", "-d", "o", "A"}, true, false, false, 1},
        ModeCase{"Spotlight", {"--spotlight"}, false, true, false, 0},
        ModeCase{"QuietSpotlight", {"-q", "--spotlight"}, false, true, true, 0},
        ModeCase{"Desktops",
                 {"-b", "--desktop", "xfce,KDE", "A"},
                 true,
                 false,
                 false,
                 1,
                 false,
                 std::vector{TDesktop::dkPlasma, TDesktop::dkXfce}},
        ModeCase{"Slideshow",
                 {"--slideshow=Seasons", "-qb", "A", "B", "C"},
                 true,
                 false,
                 true,
                 3,
                 false,
                 std::nullopt,
                 u"Seasons"},
        ModeCase{"Forget", {"--forget", "-q", "A", "B"}, false, false, true, 2, true}),
    [](const auto& info) { return std::string(info.param.title); });

struct BadCase {
    const char* title;
    std::vector<const char*> args;
    const char* error;
};

class BadCommandLines : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadCommandLines, AreUsageErrorsThatSayWhy) {
    const BadCase& c = GetParam();
    const TParsedCommandLine parsed = ParseCommandLine(words(c.args));
    EXPECT_EQ(parsed.Action, TCliAction::caUsageError);
    EXPECT_EQ(parsed.Error, c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Misuse, BadCommandLines,
    ::testing::Values(
        BadCase{"NoPack", {}, "no pack given"},
        BadCase{"OnlyOptions", {"-q", "-a"}, "no pack given"},
        BadCase{"UnknownShort", {"-x", "A"}, "unknown option -x"},
        BadCase{"UnknownInGroup", {"-qz", "A"}, "unknown option -z"},
        BadCase{"UnknownLong", {"--bogus", "A"}, "unknown option --bogus"},
        BadCase{"MissingValue", {"A", "-d"}, "option -d needs a value"},
        BadCase{"EmptyValue", {"--mask=", "A"}, "option --mask needs a value"},
        BadCase{"ValueOnFlag", {"--quiet=yes", "A"}, "option --quiet takes no value"},
        BadCase{"AllWithMask", {"-a", "-m", "*.png", "A"}, "-a and -m cannot be used together"},
        BadCase{"BackgroundsWithList", {"-bl", "A"}, "-b and -l cannot be used together"},
        BadCase{"LongBackgroundsWithList",
                {"--list", "A", "--backgrounds"},
                "-b and -l cannot be used together"},
        BadCase{"SpotlightWithPack", {"--spotlight", "A"}, "--spotlight takes no pack"},
        BadCase{"SpotlightWithTarget",
                {"--spotlight", "-d", "out"},
                "--spotlight takes no option but -q"},
        BadCase{"SpotlightWithBackgrounds",
                {"-b", "--spotlight"},
                "--spotlight takes no option but -q"},
        BadCase{"SpotlightTakesNoValue", {"--spotlight=yes"}, "option --spotlight takes no value"},
        BadCase{"DesktopWithoutBackgrounds", {"--desktop", "kde", "A"}, "--desktop needs -b"},
        BadCase{"SlideshowWithoutBackgrounds", {"--slideshow", "S", "A"}, "--slideshow needs -b"},
        BadCase{"UnknownDesktop",
                {"-b", "--desktop", "gnome,lxqt", "A"},
                "unknown desktop in \"gnome,lxqt\" (known: gnome, budgie, kde, plasma, mate, "
                "cinnamon, xfce, all)"},
        BadCase{
            "EmptySlideshowName", {"-b", "--slideshow=", "A"}, "option --slideshow needs a value"},
        BadCase{
            "ForgetWithTarget", {"--forget", "-d", "out", "A"}, "--forget takes no option but -q"},
        BadCase{
            "ForgetWithBackgrounds", {"--forget", "-b", "A"}, "--forget takes no option but -q"},
        BadCase{"ForgetWithoutPack", {"--forget"}, "no pack given"},
        BadCase{"NoJobs", {"-j", "0", "A"}, "-j takes a number of packs from 1 to 64, not \"0\""},
        BadCase{"TooManyJobs",
                {"--jobs", "65", "A"},
                "-j takes a number of packs from 1 to 64, not \"65\""},
        BadCase{"JobsNotANumber",
                {"-j", "2x", "A"},
                "-j takes a number of packs from 1 to 64, not \"2x\""},
        BadCase{"ForgetWithJobs", {"--forget", "-j", "2", "A"}, "--forget takes no option but -q"},
        BadCase{"ForgetAndSpotlight",
                {"--forget", "--spotlight"},
                "--spotlight takes no option but -q"}),
    [](const auto& info) { return std::string(info.param.title); });

// --help and --version answer as soon as they are read: no pack is needed, and nothing that
// would only be found wrong at the end (a missing pack, options that do not go together) or
// that follows them stops them. A wrong word before them is reported as it is met, and after
// "--" they are the names of packs.
struct AnswerCase {
    const char* title;
    std::vector<const char*> args;
    TCliAction action;
};

class HelpAndVersion : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(HelpAndVersion, AnswerWhateverElseTheCommandLineHolds) {
    const AnswerCase& c = GetParam();
    const TParsedCommandLine parsed = ParseCommandLine(words(c.args));
    EXPECT_EQ(parsed.Action, c.action) << parsed.Error;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, HelpAndVersion,
    ::testing::Values(
        AnswerCase{"HelpAlone", {"--help"}, TCliAction::caHelp},
        AnswerCase{"VersionAlone", {"--version"}, TCliAction::caVersion},
        AnswerCase{"HelpAfterAPack", {"A", "--help"}, TCliAction::caHelp},
        AnswerCase{"HelpWithMaskAndAll", {"-a", "-m", "*.bmp", "--help"}, TCliAction::caHelp},
        AnswerCase{
            "VersionWithListAndBackgrounds", {"-b", "-l", "--version"}, TCliAction::caVersion},
        AnswerCase{"HelpWithSpotlightAndAPack", {"--spotlight", "A", "--help"}, TCliAction::caHelp},
        AnswerCase{"HelpBeforeAWrongOption", {"--help", "-x"}, TCliAction::caHelp},
        AnswerCase{"FirstOfTheTwoAnswers", {"--version", "--help"}, TCliAction::caVersion},
        AnswerCase{"WrongOptionBeforeHelp", {"-x", "--help"}, TCliAction::caUsageError},
        AnswerCase{"HelpAfterTheEndOfOptions", {"--", "--help"}, TCliAction::caRun}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(CommandLine, HelpStartsWithTheUsage) {
    EXPECT_TRUE(HelpText().starts_with(kUsageLine)) << HelpText();
}

}  // namespace

// What the window shows after each report of the run: the label, its tooltip and the bar.
#include "app/core/window_state.h"

#include <gtest/gtest.h>

#include "util/utf16_text.h"

namespace {

TRunReport progress(const char16_t* name, int32_t percent) {
    TRunReport report;
    report.Kind = TRunReport::TKind::rkProgress;
    report.Progress = percent;
    report.Name = name;
    return report;
}

TRunReport reset() {
    TRunReport report;
    report.Kind = TRunReport::TKind::rkReset;
    return report;
}

// A pack leaving the queue; `failures` are the run's failed packs so far, each with one reason.
TRunReport done(const char16_t* name, bool failed, bool drained,
                std::vector<std::u16string> failures = {}) {
    TRunReport report;
    report.Kind = TRunReport::TKind::rkPackDone;
    report.Progress = 100;
    report.Name = name;
    report.Failed = failed;
    report.QueueDrained = drained;
    auto list = std::make_shared<std::vector<TPackFailure>>();
    for (const auto& pack : failures)
        list->push_back({pack, u"Invalid file - not a cabinet file", {}});
    report.Failures = list;
    return report;
}

struct ApplyCase {
    const char* label;
    TWindowState before;
    TRunReport report;
    TWindowState after;
};

class ApplyTest : public ::testing::TestWithParam<ApplyCase> {};

TEST_P(ApplyTest, ShowsWhatTheReportSays) {
    const ApplyCase& c = GetParam();
    const TWindowState after = Apply(c.before, c.report);
    EXPECT_EQ(utf16ToUtf8(after.Label), utf16ToUtf8(c.after.Label));
    EXPECT_EQ(utf16ToUtf8(after.ToolTip), utf16ToUtf8(c.after.ToolTip));
    EXPECT_EQ(int{after.Bar}, int{c.after.Bar});
}

const TWindowState kInitial;

INSTANTIATE_TEST_SUITE_P(
    Reports, ApplyTest,
    ::testing::Values(
        ApplyCase{
            "FirstProgress", kInitial, progress(u"Autumn", 100), {u"Autumn...100%", u"", 100}},
        // The bar follows the pack, step by step, not only at its ends.
        ApplyCase{"ProgressDuringAPack",
                  {u"Autumn...25%", u"", 25},
                  progress(u"Autumn", 45),
                  {u"Autumn...45%", u"", 45}},
        ApplyCase{"ResetEmptiesLabelAndBar", {u"Autumn...100%", u"", 100}, reset(), {u"", u"", 0}},
        ApplyCase{"ProgressTakesTheTooltipAway",
                  {u"Complete! 1 pack failed", u"/p/B.themepack: why", 100},
                  progress(u"C", 0),
                  {u"C...0%", u"", 0}},
        ApplyCase{"BarStaysInItsRange", kInitial, progress(u"Odd", 250), {u"Odd...250%", u"", 100}},
        ApplyCase{"PackThatFailedSaysSo",
                  {u"Broken...100%", u"", 100},
                  done(u"Broken", true, false, {u"/p/Broken.themepack"}),
                  {u"Broken... failed", u"", 100}},
        ApplyCase{"PackDoneWithMoreToGo",
                  {u"Autumn...100%", u"", 100},
                  done(u"Autumn", false, false),
                  {u"Autumn...100%", u"", 100}},
        ApplyCase{"QueueDrained",
                  {u"Autumn...100%", u"", 100},
                  done(u"Autumn", false, true),
                  {u"Complete!", u"", 100}},
        // The last pack failed before any progress: the bar is full all the same.
        ApplyCase{"QueueDrainedAfterAFailure",
                  {u"", u"", 0},
                  done(u"Broken", true, true, {u"/p/Broken.themepack"}),
                  {u"Complete! 1 pack failed",
                   u"/p/Broken.themepack: Invalid file - not a cabinet file", 100}},
        ApplyCase{"QueueDrainedAfterTwoFailures",
                  {u"C...100%", u"", 100},
                  done(u"C", false, true, {u"/p/A.themepack", u"/p/B.themepack"}),
                  {u"Complete! 2 packs failed",
                   u"/p/A.themepack: Invalid file - not a cabinet file\n"
                   u"/p/B.themepack: Invalid file - not a cabinet file",
                   100}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(WindowStateTest, StartsWithThreeDotsAndAnEmptyBar) {
    EXPECT_EQ(kInitial.Label, u". . .");
    EXPECT_EQ(kInitial.ToolTip, u"");
    EXPECT_EQ(kInitial.Bar, 0);
}

}  // namespace

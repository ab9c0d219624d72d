// The window's layout at other pixel densities: sizes scale with the density, rounded to whole
// pixels, and controls that touch at 96 DPI still touch.
#include "app/core/window_layout.h"

#include <gtest/gtest.h>

namespace {

std::string show(const TRect& r) {
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + " " + std::to_string(r.Width) +
           "x" + std::to_string(r.Height);
}

struct ScaleCase {
    const char* label;
    TRect designed;
    int dpi;
    TRect expected;
};

class ScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleTest, ScalesByTheDensity) {
    const ScaleCase& c = GetParam();
    EXPECT_EQ(show(WindowLayout::Scaled(c.designed, c.dpi)), show(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Densities, ScaleTest,
    ::testing::Values(ScaleCase{"BarAtDesign", WindowLayout::ProgressBar1, 96, {0, 106, 292, 17}},
                      ScaleCase{"BarAt144", WindowLayout::ProgressBar1, 144, {0, 159, 438, 26}},
                      ScaleCase{"LabelAt144", WindowLayout::lblDoExtract, 144, {2, 60, 435, 20}},
                      ScaleCase{"LinkPanelAt120", WindowLayout::pnl1, 120, {0, 103, 365, 30}},
                      ScaleCase{"LabelAt192", WindowLayout::lblDoExtract, 192, {2, 80, 580, 26}},
                      ScaleCase{"LinkAt168", WindowLayout::Label1, 168, {0, 0, 511, 33}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(WindowLayoutTest, ClientAreaAtCommonDensities) {
    const TSize expected[] = {{292, 123}, {365, 154}, {438, 185}, {511, 215}, {584, 246}};
    const int densities[] = {96, 120, 144, 168, 192};
    for (size_t i = 0; i < std::size(densities); ++i) {
        const TSize client = WindowLayout::Scaled(WindowLayout::kClientSize, densities[i]);
        EXPECT_EQ(client, expected[i])
            << densities[i] << " DPI: " << client.Width << "x" << client.Height;
    }
}

// At any density the panel and the bar fill the client area without a gap or an overlap, the
// link panel sits on the panel's bottom, and the label and the link fit their parents.
TEST(WindowLayoutTest, ControlsStillTouchAtEveryDensity) {
    using namespace WindowLayout;
    for (int dpi = 72; dpi <= 480; ++dpi) {
        const TSize client = Scaled(kClientSize, dpi);
        const TRect panel = Scaled(WindowLayout::spnl1, dpi);
        const TRect bar = Scaled(WindowLayout::ProgressBar1, dpi);
        const TRect links = Scaled(WindowLayout::pnl1, dpi);
        const TRect label = Scaled(WindowLayout::lblDoExtract, dpi);
        const TRect link = Scaled(WindowLayout::Label1, dpi);
        SCOPED_TRACE(std::to_string(dpi) + " DPI");
        EXPECT_EQ(panel.Top + panel.Height, bar.Top);
        EXPECT_EQ(bar.Top + bar.Height, client.Height);
        EXPECT_EQ(bar.Width, client.Width);
        EXPECT_EQ(panel.Width, client.Width);
        EXPECT_EQ(links.Top + links.Height, panel.Height);
        EXPECT_LE(label.Left + label.Width, panel.Width);
        EXPECT_LE(link.Height, links.Height);
    }
}

TEST(WindowLayoutTest, LengthsRoundHalvesUp) {
    EXPECT_EQ(WindowLayout::Scaled(123, 144), 185);  // 184.5
    EXPECT_EQ(WindowLayout::Scaled(1, 144), 2);      // 1.5
    EXPECT_EQ(WindowLayout::Scaled(11, 120), 14);    // 13.75
    EXPECT_EQ(WindowLayout::Scaled(11, 96), 11);
}

}  // namespace

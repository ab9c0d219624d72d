// The terminal progress bar: drawn in place, redrawn only on change, cleared off its line.
#include "cli/progress_bar.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressBar, DrawsLabelBarAndPercentInPlace) {
    TStringTextOut stream;
    TProgressBar bar(stream, true);
    bar.Show("Autumn.themepack", 45);
    // The bar has 30 cells: 45 percent of 30 is 13.5, drawn as 13 filled and 17 empty, and the
    // percent is padded to four characters so that "100%" takes the same place.
    const std::string expected =
        "\r\x1b[KAutumn.themepack [" + std::string(13, '#') + std::string(17, '-') + "]  45%";
    EXPECT_EQ(stream.str(), expected);

    bar.Show("Autumn.themepack", 45);
    EXPECT_EQ(stream.str(), expected) << "an unchanged bar is not redrawn";

    bar.Show("Autumn.themepack", 100);
    EXPECT_TRUE(stream.str().ends_with("[" + std::string(30, '#') + "] 100%"));

    // Clearing returns to the line's start and erases it, after the last bar drawn.
    bar.Clear();
    EXPECT_TRUE(stream.str().ends_with("100%\r\x1b[K"));
}

TEST(ProgressBar, DisabledDrawsNothing) {
    TStringTextOut stream;
    TProgressBar bar(stream, false);
    bar.Show("A", 50);
    bar.Clear();
    EXPECT_EQ(stream.str(), "");
}

}  // namespace

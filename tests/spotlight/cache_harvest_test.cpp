// The harvest's own file work, run in the test's process on every platform: each picture is
// copied whole, replacing an earlier copy; a picture whose copy cannot be put in place fails
// alone and leaves nothing behind; a harvest asked to stop writes nothing more.
#include <gtest/gtest.h>

#include "spotlight/spotlight_harvest.h"
#include "support/files.h"
#include "support/scratch_folder.h"
#include "support/spotlight_cache.h"
#include "util/stop_request.h"

namespace {

namespace fs = std::filesystem;
using testsupport::jpegOfWidth;
using testsupport::readFile;
using testsupport::ScratchFolder;
using testsupport::treeState;
using testsupport::writeFile;

struct Harvest {
    ScratchFolder scratch;
    fs::path cache = scratch / "Assets";
    fs::path result = scratch / "Spotlight";
    TSpotlightFolders folders{{cache.u16string()}, result.u16string()};

    Harvest() {
        writeFile(cache / "wide", jpegOfWidth(1920, 150'000));
        writeFile(cache / "tall", jpegOfWidth(1080, 120'000));
    }
};

TEST(DoSpotlight, APictureThatCannotBePutInPlaceFailsAloneAndLeavesNothingBehind) {
    Harvest harvest;
    // A folder of the user's where the landscape picture would go.
    writeFile(harvest.result / "Horizontal/wide.jpg/kept.txt", "the user's");

    const auto counts = DoSpotlight(harvest.folders, nullptr);

    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0].Large, 2u);
    EXPECT_EQ(counts[0].Landscape, 0u);
    EXPECT_EQ(counts[0].Portrait, 1u);
    ASSERT_EQ(counts[0].Failures.size(), 1u);
    EXPECT_EQ(fs::path(counts[0].Failures[0].Path), harvest.result / "Horizontal/wide.jpg");
    EXPECT_FALSE(counts[0].Failures[0].Reason.empty());
    EXPECT_EQ(
        treeState(harvest.result / "Horizontal"),
        (std::map<std::string, std::string>{
            {".", "folder"}, {"wide.jpg", "folder"}, {"wide.jpg/kept.txt", "file: the user's"}}));
    EXPECT_EQ(readFile(harvest.result / "Vertical/tall.jpg"), jpegOfWidth(1080, 120'000));
}

TEST(DoSpotlight, CopiesEachPictureWholeAndReplacesAnEarlierCopy) {
    Harvest harvest;
    writeFile(harvest.result / "Horizontal/wide.jpg", "an earlier copy");

    const auto counts = DoSpotlight(harvest.folders, nullptr);

    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0].Landscape, 1u);
    EXPECT_EQ(counts[0].Portrait, 1u);
    EXPECT_TRUE(counts[0].Failures.empty());
    EXPECT_EQ(
        treeState(harvest.result),
        (std::map<std::string, std::string>{
            {".", "folder"},
            {"Horizontal", "folder"},
            {"Horizontal/wide.jpg", "file: " + testsupport::summary(jpegOfWidth(1920, 150'000))},
            {"Vertical", "folder"},
            {"Vertical/tall.jpg", "file: " + testsupport::summary(jpegOfWidth(1080, 120'000))}}));
}

TEST(DoSpotlight, AHarvestAskedToStopWritesNothingAndShowsNothing) {
    Harvest harvest;
    int opened = 0;
    RequestStop();
    const auto counts = DoSpotlight(harvest.folders, [&](const std::u16string&) {
        ++opened;
        return true;
    });
    WithdrawStopRequest();

    EXPECT_EQ(testsupport::filesUnder(harvest.result), std::vector<std::string>{});
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(counts.empty());
}

}  // namespace

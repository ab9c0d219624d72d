// What the harvest does with links where its copies go (POSIX: the links are made with the
// system's own calls): an earlier copy that is a link is replaced, never written through.
#include <gtest/gtest.h>

#include "spotlight/spotlight_harvest.h"
#include "support/files.h"
#include "support/scratch_folder.h"
#include "support/spotlight_cache.h"

namespace {

namespace fs = std::filesystem;
using testsupport::jpegOfWidth;
using testsupport::readFile;
using testsupport::ScratchFolder;
using testsupport::writeFile;

TEST(DoSpotlight, AnEarlierCopyThatIsALinkIsReplacedNotWhatItPointsTo) {
    ScratchFolder scratch;
    const fs::path cache = scratch / "Assets";
    const fs::path result = scratch / "Spotlight";
    writeFile(cache / "wide", jpegOfWidth(1920, 150'000));
    const fs::path letter = scratch / "Documents/letter.txt";
    writeFile(letter, "dear ana");
    fs::create_directories(result / "Horizontal");
    fs::create_symlink(letter, result / "Horizontal/wide.jpg");

    DoSpotlight({{cache.u16string()}, result.u16string()}, nullptr);

    EXPECT_EQ(readFile(letter), "dear ana");
    EXPECT_FALSE(fs::is_symlink(result / "Horizontal/wide.jpg"));
    EXPECT_EQ(readFile(result / "Horizontal/wide.jpg"), jpegOfWidth(1920, 150'000));
}

}  // namespace

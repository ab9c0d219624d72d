// Picture widths from the headers alone, for the forms the Spotlight cache holds and for
// damaged or foreign files, which must answer -1 rather than a width read from noise.
#include "spotlight/picture_width.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/picture_bytes.h"
#include "support/scratch_folder.h"

using testsupport::bigEndian16;
using testsupport::jpegHeader;
using testsupport::pngHeader;
using testsupport::ScratchFolder;

namespace {

struct WidthCase {
    const char* title;
    std::string bytes;
    int width;
};

class PictureWidthTest : public ::testing::TestWithParam<WidthCase> {};

TEST_P(PictureWidthTest, ReadsTheHeader) {
    ScratchFolder scratch;
    const auto file = scratch.writeFile("picture", GetParam().bytes);
    EXPECT_EQ(PictureWidth(file), GetParam().width);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PictureWidthTest,
    ::testing::Values(
        WidthCase{"JpegBaseline", jpegHeader(1920, 1080), 1920},
        WidthCase{"JpegProgressive", jpegHeader(1080, 1920, '\xC2'), 1080},
        // Huffman tables (C4) come before the frame and are no frame themselves.
        WidthCase{"JpegTablesFirst",
                  std::string("\xFF\xD8\xFF\xC4", 4) + bigEndian16(6) + "abcd" +
                      jpegHeader(1366, 768).substr(2),
                  1366},
        WidthCase{"Png", pngHeader(1920), 1920}, WidthCase{"PngHuge", pngHeader(0x80000000u), -1},
        WidthCase{"JpegCutInTheSegment", jpegHeader(1920, 1080).substr(0, 12), -1},
        WidthCase{"JpegCutInTheFrame", jpegHeader(1920, 1080).substr(0, 27), -1},
        WidthCase{"JpegScanBeforeFrame",
                  std::string("\xFF\xD8\xFF\xDA", 4) + bigEndian16(8) + std::string(200, 'x'), -1},
        WidthCase{"JpegBadSegmentLength", std::string("\xFF\xD8\xFF\xE0\x00\x01", 6), -1},
        WidthCase{"JpegNoMarker", std::string("\xFF\xD8garbage", 9), -1},
        WidthCase{"PngWrongChunk",
                  std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIDAT", 16) + std::string(8, '\x07'), -1},
        WidthCase{"Text", std::string(150000, 'x'), -1}, WidthCase{"Empty", "", -1}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(PictureWidth, AMissingFileIsNoPicture) {
    ScratchFolder scratch;
    EXPECT_EQ(PictureWidth(scratch.path() / "missing"), -1);
}

}  // namespace

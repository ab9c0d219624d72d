// Picture sizes from the headers alone, for the forms theme packs hold, and nothing for
// damaged or foreign files rather than a size read from noise.
#include "util/picture_size.h"

#include <gtest/gtest.h>

#include "support/picture_bytes.h"
#include "support/scratch_folder.h"

namespace {

using testsupport::bmpHeader;
using testsupport::jpegHeader;
using testsupport::pngHeader;

struct SizeCase {
    const char* title;
    std::string bytes;
    std::optional<TPictureType> type;  // nothing: no size
    int width = 0, height = 0;
};

class PictureSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PictureSizeTest, ReadsTheHeader) {
    const SizeCase& c = GetParam();
    testsupport::ScratchFolder scratch;
    const std::optional<TPictureSize> size = ReadPictureSize(scratch.writeFile("picture", c.bytes));
    ASSERT_EQ(size.has_value(), c.type.has_value());
    if (!size) return;
    EXPECT_EQ(size->Type, *c.type);
    EXPECT_EQ(size->Width, c.width);
    EXPECT_EQ(size->Height, c.height);
}

const std::string kOs2Bmp = std::string("BM") + std::string(12, '\0') +
                            std::string("\x0C\0\0\0\x80\x07\x38\x04", 8) + std::string(4, '\0');

INSTANTIATE_TEST_SUITE_P(
    Files, PictureSizeTest,
    ::testing::Values(SizeCase{"Jpeg", jpegHeader(1920, 1200), TPictureType::ptJpeg, 1920, 1200},
                      SizeCase{"JpegProgressive", jpegHeader(1080, 1920, '\xC2'),
                               TPictureType::ptJpeg, 1080, 1920},
                      SizeCase{"Png", pngHeader(2560, 1440), TPictureType::ptPng, 2560, 1440},
                      SizeCase{"Bmp", bmpHeader(1366, 768), TPictureType::ptBmp, 1366, 768},
                      SizeCase{"BmpTopDown", bmpHeader(800, -600), TPictureType::ptBmp, 800, 600},
                      SizeCase{"BmpOs2", kOs2Bmp, TPictureType::ptBmp, 1920, 1080},
                      SizeCase{"JpegNoHeight", jpegHeader(1920, 0), std::nullopt},
                      SizeCase{"PngNoHeight", pngHeader(1920, 0), std::nullopt},
                      SizeCase{"BmpNoWidth", bmpHeader(0, 768), std::nullopt},
                      SizeCase{"BmpCut", bmpHeader(1366, 768).substr(0, 20), std::nullopt},
                      SizeCase{"BmpUnknownHeader",
                               "BM" + std::string(12, '\0') + "\x20" + std::string(30, '\0'),
                               std::nullopt},
                      SizeCase{"Text", "just some words", std::nullopt},
                      SizeCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.title); });

}  // namespace

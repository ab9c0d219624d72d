// Pictures for the thumbnailer's tests and benchmarks, drawn here: a landscape of a sky in one
// colour over hills, with grain so that it compresses like a photograph, encoded as JPEG or PNG;
// and PNG files read back to check a thumbnail.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct Rgb {
    uint8_t red, green, blue;
};

// width × height RGB pixels, mostly of the colour tint; the same for the same seed.
std::vector<uint8_t> drawLandscape(uint32_t width, uint32_t height, Rgb tint, uint32_t seed);

// RGB pixels as a baseline (or progressive) JPEG file of the quality given.
std::vector<uint8_t> encodeJpeg(const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height,
                                int quality, bool progressive = false);
// RGB (channels 3) or RGBA (4) pixels as a PNG file, interlaced when asked.
std::vector<uint8_t> encodePng(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height,
                               int channels, bool interlaced = false);

struct PngPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    int channels = 0;             // 3 or 4 once read
    std::vector<uint8_t> pixels;  // as 8-bit RGB or RGBA
    // The mean of each of the three colours over the picture.
    Rgb mean() const;
};

// Reads a PNG file; throws when it is not one.
PngPicture readPng(const std::string& path);

}  // namespace testsupport

// draw-picture WIDTH HEIGHT RRGGBB SEED FILE: a landscape picture drawn for the benchmarks, as
// a JPEG (quality 90) or a PNG by the file's extension.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/files.h"
#include "support/pictures.h"

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fputs("usage: draw-picture WIDTH HEIGHT RRGGBB SEED FILE\n", stderr);
        return 2;
    }
    const auto width = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
    const auto height = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
    const auto colour = std::strtoul(argv[3], nullptr, 16);
    const auto seed = static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10));
    const std::string file = argv[5];
    const testsupport::Rgb tint{static_cast<uint8_t>(colour >> 16),
                                static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour)};
    const auto pixels = testsupport::drawLandscape(width, height, tint, seed);
    testsupport::writeFile(file, file.ends_with(".png")
                                     ? testsupport::encodePng(pixels, width, height, 3)
                                     : testsupport::encodeJpeg(pixels, width, height, 90));
    return 0;
}

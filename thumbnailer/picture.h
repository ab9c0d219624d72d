// A picture's bytes (JPEG or PNG, told apart by their signature) decoded straight into a
// thumbnail: scaled down to fit a square of the size asked, its sides in proportion, never
// scaled up. The decoders work row by row and scale as the rows come, so that memory follows
// the thumbnail's size, not the picture's (a JPEG is first reduced by its own DCT scaling); a
// picture whose header declares more pixels than the bound is refused before anything is
// allocated for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace thumbnailer {

// Pixels left to right, top to bottom: RGB, or RGBA when the picture has transparency.
struct TImage {
    uint32_t Width = 0;
    uint32_t Height = 0;
    bool HasAlpha = false;
    std::vector<uint8_t> Pixels;
    uint32_t Channels() const { return HasAlpha ? 4 : 3; }
};

// A picture that cannot be shown: not a JPEG or PNG, damaged, or beyond the bound.
class EPictureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decodes bytes and scales the picture to fit size × size. Raises EPictureError.
TImage DecodeScaled(const uint8_t* bytes, std::size_t count, uint32_t size, uint64_t largestPixels);

// The thumbnail's sides for a picture: the longer one becomes size (when it is longer), the
// other in proportion, at least 1.
void FitInto(uint32_t width, uint32_t height, uint32_t size, uint32_t& fitWidth,
             uint32_t& fitHeight);

// The image as a PNG file's bytes.
std::vector<uint8_t> EncodePng(const TImage& image);

}  // namespace thumbnailer

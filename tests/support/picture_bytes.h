// The first bytes of pictures of a given size: enough header for a reader of sizes, padded
// with filler where a test wants a file of some length. No picture decodes from them.
#pragma once

#include <cstdint>
#include <string>

namespace testsupport {

// A JPEG start: start of image, an application segment, then a frame header (frameMarker
// C0 baseline, C2 progressive...).
std::string jpegHeader(int width, int height, char frameMarker = '\xC0');
// A PNG start: the signature and the IHDR chunk.
std::string pngHeader(uint32_t width, uint32_t height = 1080);
// A BMP start: the file header and a Windows information header (a negative height stores
// rows top down).
std::string bmpHeader(int32_t width, int32_t height);

std::string bigEndian16(int value);

}  // namespace testsupport

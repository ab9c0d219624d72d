#include "support/picture_bytes.h"

namespace testsupport {

namespace {

std::string littleEndian32(uint32_t value) {
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8) bytes += char((value >> shift) & 0xFF);
    return bytes;
}

std::string bigEndian32(uint32_t value) {
    std::string bytes;
    for (int shift = 24; shift >= 0; shift -= 8) bytes += char((value >> shift) & 0xFF);
    return bytes;
}

}  // namespace

std::string bigEndian16(int value) {
    return {char(value >> 8), char(value & 0xFF)};
}

std::string jpegHeader(int width, int height, char frameMarker) {
    return std::string("\xFF\xD8", 2) + "\xFF\xE0" + bigEndian16(16) + "JFIF" +
           std::string(10, '\0') + "\xFF\xFF" + frameMarker + bigEndian16(17) + '\x08' +
           bigEndian16(height) + bigEndian16(width) + std::string(10, '\x01');
}

std::string pngHeader(uint32_t width, uint32_t height) {
    return std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16) + bigEndian32(width) +
           bigEndian32(height) + std::string("\x08\x02\0\0\0", 5);
}

std::string bmpHeader(int32_t width, int32_t height) {
    return "BM" + littleEndian32(54) + littleEndian32(0) + littleEndian32(54) + littleEndian32(40) +
           littleEndian32(uint32_t(width)) + littleEndian32(uint32_t(height)) +
           std::string(28, '\0');
}

}  // namespace testsupport

#include "support/picture_bytes.h"

#include "support/sample_bytes.h"

namespace makertest {
namespace {

std::string bigEndian16(int value) {
    return {char(value >> 8), char(value & 0xFF)};
}

std::string littleEndian32(uint32_t value) {
    return {char(value & 0xFF), char((value >> 8) & 0xFF), char((value >> 16) & 0xFF),
            char(value >> 24)};
}

// The header, then noise up to size bytes.
std::string filled(std::string header, size_t size, uint32_t seed) {
    if (header.size() < size) {
        const auto noise = testsupport::noise(size - header.size(), seed);
        header.append(noise.begin(), noise.end());
    }
    return header;
}

}  // namespace

std::string jpegBytes(size_t size, uint32_t seed) {
    // Start of image, a JFIF segment, a baseline frame header of 1920x1080.
    const std::string header = std::string("\xFF\xD8\xFF\xE0", 4) + bigEndian16(16) +
                               std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14) +
                               std::string("\xFF\xC0", 2) + bigEndian16(17) + '\x08' +
                               bigEndian16(1080) + bigEndian16(1920) + std::string(10, '\x01');
    return filled(header, size, seed);
}

std::string pngBytes(size_t size, uint32_t seed) {
    const std::string header = std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16) +
                               std::string("\0\0\x07\x80\0\0\x04\x38\x08\x02\0\0\0", 13);
    return filled(header, size, seed);
}

std::string bmpBytes(size_t size, uint32_t seed) {
    const std::string header = "BM" + littleEndian32(static_cast<uint32_t>(size)) +
                               std::string(4, '\0') + littleEndian32(54) + littleEndian32(40) +
                               littleEndian32(640) + littleEndian32(480) + std::string(28, '\0');
    return filled(header, size, seed);
}

}  // namespace makertest

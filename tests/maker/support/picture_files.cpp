#include "support/picture_files.h"

#include "support/picture_bytes.h"
#include "support/sample_bytes.h"

namespace makertest {
namespace {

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
    return filled(testsupport::jpegHeader(1920, 1080), size, seed);
}

std::string pngBytes(size_t size, uint32_t seed) {
    return filled(testsupport::pngHeader(1920, 1080), size, seed);
}

std::string bmpBytes(size_t size, uint32_t seed) {
    return filled(testsupport::bmpHeader(640, 480), size, seed);
}

}  // namespace makertest

// Picture files for the pack maker's tests: real JPEG, PNG and BMP headers, as the maker
// checks them, in front of bytes that do not compress, like a photograph's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace makertest {

std::string jpegBytes(size_t size, uint32_t seed);
std::string pngBytes(size_t size, uint32_t seed);
std::string bmpBytes(size_t size, uint32_t seed);

}  // namespace makertest

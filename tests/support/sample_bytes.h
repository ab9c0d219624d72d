// Member contents for fixtures, the same for the same seed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

// `size` bytes of text that compresses like real documents: words drawn from a small
// vocabulary by a seeded generator, so runs repeat at many distances.
std::vector<uint8_t> sampleText(std::size_t size, uint32_t seed);
// `size` bytes of one line repeated: compresses to almost nothing.
std::vector<uint8_t> repetitiveText(std::size_t size);
// `size` bytes that do not compress.
std::vector<uint8_t> noise(std::size_t size, uint32_t seed);
// `size` bytes like the entropy-coded data of a JPEG picture: nearly random, but one byte in
// 32 a zero, and every 0xFF followed by a zero as JPEG stuffs it. Compressed, they are almost
// all literals, most of whose codes have one length (8 bits), with a few shorter and longer.
std::vector<uint8_t> pictureLike(std::size_t size, uint32_t seed);

}  // namespace testsupport

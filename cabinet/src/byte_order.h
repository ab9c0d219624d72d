// Little-endian loads and stores at any alignment: every multi-byte field of a cabinet and of
// its codecs is little-endian, whatever the machine. Codec and format files go through these
// instead of spelling out shifts and masks of their own, so a fix lands once.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace cabinet {

inline uint64_t byteSwap64(uint64_t value) {
    uint64_t swapped = 0;
    for (int i = 0; i < 8; ++i, value >>= 8) swapped = (swapped << 8) | (value & 0xFF);
    return swapped;
}

inline uint16_t readLE16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t readLE32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
// One unaligned 64-bit load: the hot loops (bit reader, checksum, match hashing) read whole
// words at a time.
inline uint64_t readLE64(const uint8_t* p) {
    uint64_t value;
    std::memcpy(&value, p, sizeof value);
    if constexpr (std::endian::native == std::endian::big) value = byteSwap64(value);
    return value;
}

inline void storeLE16(uint8_t* p, uint32_t value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}
inline void storeLE32(uint8_t* p, uint32_t value) {
    storeLE16(p, value);
    storeLE16(p + 2, value >> 16);
}

}  // namespace cabinet

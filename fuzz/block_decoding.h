// What the decoder fuzz targets share: memory from the C heap, where the sanitizers watch it,
// and decoding one block from and into buffers of exactly its sizes, so that any read or write
// outside them is caught.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "block_decoder.h"

namespace fuzzing {

inline void* heapAlloc(uint32_t size) {
    return std::malloc(size);
}
inline void heapRelease(void* block) {
    std::free(block);
}
inline const cabinet::Allocator kHeap{heapAlloc, heapRelease};

// Decodes `inSize` bytes at `in` into `outSize` bytes; on success the output is appended to
// `out`.
inline bool decodeExactly(cabinet::BlockDecoder& decoder, const uint8_t* in, uint32_t inSize,
                          uint32_t outSize, std::vector<uint8_t>& out) {
    const std::vector<uint8_t> input(in, in + inSize);
    std::vector<uint8_t> block(outSize);
    if (decoder.decode(input.data(), inSize, block.data(), outSize) != cabinet::DecodeStatus::ok) {
        return false;
    }
    out.insert(out.end(), block.begin(), block.end());
    return true;
}

}  // namespace fuzzing

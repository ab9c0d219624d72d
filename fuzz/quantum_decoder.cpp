// Fuzzes the Quantum decoder. Input: one byte choosing the window (10..21 bits), then blocks,
// each a little-endian 16-bit output size (taken modulo 32768, plus 1), a 16-bit input size
// and that many bytes (fewer if the input ends). Every block is copied to a buffer of exactly
// its size and decoded into one of exactly its output size, so any access outside shows. The
// blocks are decoded twice, and must come out the same both times.
#include <cstdint>
#include <vector>

#include "block_decoding.h"
#include "byte_order.h"
#include "same_twice.h"

namespace {

// One decoder per window size, reset for every input: large windows cost too much to allocate
// each time, and it puts reset() under test too.
cabinet::BlockDecoder* decoderFor(unsigned windowBits) {
    static cabinet::BlockDecoder* decoders[22] = {};
    if (!decoders[windowBits])
        decoders[windowBits] = cabinet::createQuantumDecoder(fuzzing::kHeap, windowBits);
    return decoders[windowBits];
}

// Decodes the blocks after the window byte until one is refused (the folder is lost then);
// the output of the accepted blocks goes to `out`.
void decodeBlocks(cabinet::BlockDecoder& decoder, const uint8_t* data, size_t size,
                  std::vector<uint8_t>& out) {
    decoder.reset();
    size_t at = 1;
    while (size - at >= 4) {
        uint32_t outSize = (cabinet::readLE16(data + at) % cabinet::kMaxBlockOutput) + 1;
        uint32_t inSize = cabinet::readLE16(data + at + 2);
        at += 4;
        if (inSize > size - at) inSize = static_cast<uint32_t>(size - at);
        const uint8_t* in = data + at;
        at += inSize;
        if (!fuzzing::decodeExactly(decoder, in, inSize, outSize, out)) break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    cabinet::BlockDecoder* decoder = decoderFor(10 + data[0] % 12);
    if (!decoder) return 0;
    fuzzing::requireSameTwice(
        [&](std::vector<uint8_t>& out) { decodeBlocks(*decoder, data, size, out); });
    return 0;
}

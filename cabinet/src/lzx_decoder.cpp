// LZX decoder: one cabinet data block (a frame of up to 32 KB of output) per decode() call.
//
// Frames are decoded straight into a ring of twice the window size, then copied out. With the
// ring twice the window, the bytes a match copy spills past its end always belong to history
// older than any offset can reach, so matches copy whole words without bounds juggling; and
// since frames are 32 KB and the ring a multiple of that, a frame never wraps around the ring.
// Only a match source may wrap, which costs one comparison per match.
#include <algorithm>
#include <cstring>

#include "block_decoder.h"
#include "byte_order.h"
#include "lzx_bit_reader.h"
#include "lzx_huffman.h"
#include "lzx_match_copy.h"
#include "lzx_tables.h"

namespace cabinet {
namespace {

using namespace lzx;

using MainTable = HuffmanTable<11, kMaxMainTreeSymbols, kMaxCodeLength>;
using LengthTable = HuffmanTable<11, kNumSecondaryLengths, kMaxCodeLength>;
using AlignedTable = HuffmanTable<7, kAlignedSymbols, 7>;
using PreTable = HuffmanTable<8, kPretreeSymbols, 15>;

// Pretree symbols after the 17 length deltas.
constexpr unsigned kShortZeroRun = 17;  // 4 + 4 bits zeros
constexpr unsigned kLongZeroRun = 18;   // 20 + 5 bits zeros
constexpr unsigned kSameRun = 19;       // 4 + 1 bit copies of one delta-coded length

constexpr uint32_t kBlockSizeBits = 24;
constexpr uint32_t kE8TranslationTail = 10;  // the last bytes of a frame are never translated

class LzxDecoder final : public BlockDecoder {
public:
    LzxDecoder(const Allocator& alloc, unsigned windowBits, uint8_t* ring)
        : alloc_(alloc),
          ring_(ring),
          windowSize_(1u << windowBits),
          ringSize_(2u << windowBits),
          matchSymbols_(positionSlots(windowBits) * 8) {
        reset();
    }
    ~LzxDecoder() override { alloc_.deallocate(ring_); }

    static size_t ringBytes(unsigned windowBits) { return (size_t{2} << windowBits) + kRingSlack; }

    void reset() override {
        pos_ = 0;
        folderOut_ = 0;
        headerRead_ = false;
        translateCalls_ = false;
        translationSize_ = 0;
        blockType_ = kVerbatim;
        blockSize_ = 0;
        blockRemaining_ = 0;
        r0_ = r1_ = r2_ = 1;
        literalRun_ = nullptr;
        broken_ = false;
        std::memset(mainLengths_, 0, sizeof mainLengths_);
        std::memset(lengthLengths_, 0, sizeof lengthLengths_);
    }

    DecodeStatus decode(const uint8_t* in, uint32_t inSize, uint8_t* out,
                        uint32_t outSize) override {
        if (broken_ || !out || outSize == 0 || outSize > kMaxBlockOutput || (!in && inSize))
            return DecodeStatus::corrupt;
        if (!decodeFrame(in, inSize, outSize)) {
            broken_ = true;  // history and trees are unreliable until the next folder
            return DecodeStatus::corrupt;
        }
        std::memcpy(out, ring_ + frameStart_, outSize);
        if (translateCalls_) undoCallTranslation(out, outSize);
        folderOut_ += outSize;
        if (pos_ == ringSize_) pos_ = 0;
        return DecodeStatus::ok;
    }

private:
    static constexpr size_t kRingSlack = 2 * kMatchCopySlack;

    bool decodeFrame(const uint8_t* in, uint32_t inSize, uint32_t outSize) {
        if (pos_ + outSize > ringSize_) moveHistoryToFront();
        frameStart_ = pos_;
        frameEnd_ = pos_ + outSize;
        const uint64_t history = std::min<uint64_t>(folderOut_, windowSize_);
        lowestSource_ = static_cast<int64_t>(frameStart_) - static_cast<int64_t>(history);
        in_ = in;
        inSize_ = inSize;
        // The bit stream restarts at every frame; an uncompressed block carries on with bytes.
        rawMode_ = blockType_ == kUncompressed && blockRemaining_ > 0;
        rawPos_ = 0;
        bitsStart_ = 0;
        if (!rawMode_) bits_.start(in, inSize);
        if (!headerRead_ && !readStreamHeader()) return false;

        while (pos_ < frameEnd_) {
            if (blockRemaining_ == 0) {
                if (!readBlockHeader()) return false;
                continue;
            }
            const uint32_t end = pos_ + std::min(blockRemaining_, frameEnd_ - pos_);
            bool ok = blockType_ == kVerbatim  ? decodeSymbols<false>(end)
                      : blockType_ == kAligned ? decodeSymbols<true>(end)
                                               : copyUncompressed(end);
            if (!ok) return false;
        }
        return consumedExactly();
    }

    // A frame's compressed bytes end where its decoding ends: the bit stream must neither
    // have run past them nor leave whole words unread (its last word is padded), and an
    // uncompressed block that the frame ends inside must have used every byte.
    bool consumedExactly() const {
        if (rawMode_) return rawPos_ == inSize_;
        if (bits_.overrun()) return false;
        const uint64_t usedBytes = (bits_.position() + 15) / 16 * 2;
        return bitsStart_ + usedBytes >= inSize_;
    }

    // A frame that would run past the ring's end (only after a short frame in mid-folder):
    // move the window's worth of history to the front so the frame fits.
    void moveHistoryToFront() {
        const uint32_t w = windowSize_;
        if (pos_ >= w) {
            std::memmove(ring_, ring_ + pos_ - w, w);
        } else {
            std::memmove(ring_ + w - pos_, ring_, pos_);
            std::memcpy(ring_, ring_ + ringSize_ - (w - pos_), w - pos_);
        }
        pos_ = w;
    }

    bool readStreamHeader() {
        bits_.refill();
        translateCalls_ = bits_.take(1) != 0;
        if (translateCalls_) {
            translationSize_ = bits_.take(16) << 16;
            translationSize_ |= bits_.take(16);
        }
        headerRead_ = true;
        return true;
    }

    bool readBlockHeader() {
        if (rawMode_) return false;  // an uncompressed block ended without its bit stream
        bits_.refill();
        const unsigned type = bits_.take(3);
        blockSize_ = bits_.take(kBlockSizeBits);
        blockRemaining_ = blockSize_;
        if (blockSize_ == 0) return false;
        switch (type) {
            case kAligned:
                for (unsigned i = 0; i < kAlignedSymbols; ++i)
                    alignedLengths_[i] = static_cast<uint8_t>(bits_.read(kAlignedLengthBits));
                if (!aligned_.build(alignedLengths_, kAlignedSymbols)) return false;
                [[fallthrough]];
            case kVerbatim:
                blockType_ = static_cast<BlockType>(type);
                if (!readLengths(mainLengths_, 0, kNumChars) ||
                    !readLengths(mainLengths_, kNumChars, kNumChars + matchSymbols_) ||
                    !readLengths(lengthLengths_, 0, kNumSecondaryLengths) ||
                    !main_.build(mainLengths_, kNumChars + matchSymbols_) ||
                    !length_.build(lengthLengths_, kNumSecondaryLengths))
                    return false;
                literalRun_ = kLiteralRuns[literalRunBits()];
                return true;
            case kUncompressed:
                blockType_ = kUncompressed;
                return startUncompressed();
            default:
                return false;
        }
    }

    // Updates lengths[first, end) from pretree-coded deltas against their previous values.
    bool readLengths(uint8_t* lengths, unsigned first, unsigned end) {
        uint8_t preLengths[kPretreeSymbols];
        for (unsigned i = 0; i < kPretreeSymbols; ++i)
            preLengths[i] = static_cast<uint8_t>(bits_.read(kPretreeLengthBits));
        if (!pre_.build(preLengths, kPretreeSymbols)) return false;
        auto delta = [](unsigned previous, unsigned symbol) {
            return static_cast<uint8_t>((previous + kMaxCodeLength + 1 - symbol) %
                                        (kMaxCodeLength + 1));
        };
        for (unsigned i = first; i < end;) {
            bits_.refill();
            const uint32_t entry = pre_.lookup(bits_.buffer());
            bits_.consume(PreTable::length(entry));
            const unsigned symbol = PreTable::symbol(entry);
            if (symbol <= kMaxCodeLength) {
                lengths[i] = delta(lengths[i], symbol);
                ++i;
                continue;
            }
            unsigned run;
            uint8_t value = 0;
            if (symbol == kShortZeroRun) {
                run = 4 + bits_.take(4);
            } else if (symbol == kLongZeroRun) {
                run = 20 + bits_.take(5);
            } else if (symbol == kSameRun) {
                run = 4 + bits_.take(1);
                const uint32_t next = pre_.lookup(bits_.buffer());
                bits_.consume(PreTable::length(next));
                if (PreTable::symbol(next) > kMaxCodeLength) return false;
                value = delta(lengths[i], PreTable::symbol(next));
            } else {
                return false;
            }
            if (run > end - i) return false;
            std::memset(lengths + i, value, run);
            i += run;
        }
        return true;
    }

    // The uncompressed block header: 1 to 16 bits of padding to a word boundary, then the
    // repeated offsets as little-endian bytes, then the raw bytes.
    bool startUncompressed() {
        rawPos_ = bitsStart_ + bits_.alignToWordAfterPadding();
        rawMode_ = true;
        if (rawPos_ > inSize_ || inSize_ - rawPos_ < 12) return false;
        const uint32_t r[3] = {readLE32(in_ + rawPos_), readLE32(in_ + rawPos_ + 4),
                               readLE32(in_ + rawPos_ + 8)};
        rawPos_ += 12;
        for (uint32_t offset : r)
            if (offset == 0 || offset > windowSize_ - 3) return false;
        r0_ = r[0];
        r1_ = r[1];
        r2_ = r[2];
        return true;
    }

    bool copyUncompressed(uint32_t end) {
        const uint32_t n = end - pos_;
        if (rawPos_ > inSize_ || inSize_ - rawPos_ < n) return false;
        std::memcpy(ring_ + pos_, in_ + rawPos_, n);
        rawPos_ += n;
        pos_ = end;
        blockRemaining_ -= n;
        if (blockRemaining_ == 0) {
            // An odd-sized block is followed by one byte that restores word alignment.
            if ((blockSize_ & 1) && rawPos_ < inSize_) ++rawPos_;
            rawMode_ = false;
            bitsStart_ = rawPos_;
            bits_.start(in_ + rawPos_, inSize_ - rawPos_);
        }
        return true;
    }

    // Literal runs (what pictures and other packed data become) are decoded kRunStep at a time
    // when most literals of the block share one code length: the positions of the next codes
    // are then known before any of them is looked up, so the lookups do not wait on each other.
    // Each entry is checked afterwards: entry ^ length is the byte above bit 8 and nothing
    // else exactly when the code is a literal of that length.
    static constexpr unsigned kRunStep = 4;
    static constexpr uint32_t kNotRunLiteral = 0xFFFF00FF;
    static_assert(kRunStep * MainTable::kRootBits <= BitReader::kPartlyRefilledBits);

    // The code length of the block's literal runs: the one that most of the literals' code
    // space has (the likeliest length of the next literal), or 0 when no length has seven
    // eighths of it or the length is beyond the table's root. Each literal of another length
    // costs the run path a mispredicted branch, which the steps of four gained do not make up
    // for below about seven eighths (JPEG-like data as our encoder writes it has 94% and
    // decodes in 12% less time; at 77% it would take 34% more). Codes shorter than kMinRunBits
    // serve at most a small alphabet: a block whose literals are mostly those is text, whose
    // literal runs are too short to pay for the run path.
    static constexpr unsigned kMinRunBits = 6;
    unsigned literalRunBits() const {
        uint32_t space[kMaxCodeLength + 1] = {};  // in units of 2^-kMaxCodeLength
        for (unsigned s = 0; s < kNumChars; ++s)
            if (mainLengths_[s]) space[mainLengths_[s]] += 1u << (kMaxCodeLength - mainLengths_[s]);
        unsigned best = 1;
        uint32_t total = 0;
        for (unsigned len = 1; len <= kMaxCodeLength; ++len) {
            total += space[len];
            if (space[len] > space[best]) best = len;
        }
        const bool common = space[best] != 0 && uint64_t{space[best]} * 8 >= uint64_t{total} * 7;
        return common && best >= kMinRunBits && best <= MainTable::kRootBits ? best : 0;
    }

    // Decodes literals into ring[pos, end) while they come and answers where it stopped:
    // before the first match (or code longer than the table's root), or near `end`.
    //
    // Each step looks up the codes at the next kRunStep multiples of `Bits` all at once. When
    // they are all literals of `Bits`-long codes, the step takes them and moves on by a fixed
    // count of bits, so the next step's lookups need not wait for these. Otherwise the leading
    // ones that are such literals are what they seem, and the first that is not still sits
    // where it was looked up, so its entry is right too: the step takes those n + 1.
    template <unsigned Bits>
    static uint32_t literalRun(const MainTable& main, BitReader& reader, uint8_t* ring,
                               uint32_t pos, const uint32_t end) {
        static_assert(kRunStep == 4);
        BitReader bits = reader;  // a copy nothing else can reach stays in registers
        bits.refill();
        while (end - pos >= kRunStep) {
            const uint64_t b = bits.buffer();
            const uint32_t x0 = main.root(b) ^ Bits;
            const uint32_t x1 = main.root(b << Bits) ^ Bits;
            const uint32_t x2 = main.root(b << 2 * Bits) ^ Bits;
            const uint32_t x3 = main.root(b << 3 * Bits) ^ Bits;
            if (((x0 | x1 | x2 | x3) & kNotRunLiteral) == 0) {
                storeLE32(ring + pos, (x0 >> 8) | x1 | (x2 << 8) | (x3 << 16));
                bits.consume(kRunStep * Bits);
                bits.refillPartly();
                pos += kRunStep;
                continue;
            }
            // Bytes past the n + 1 taken are overwritten later.
            storeLE32(ring + pos, ((x0 >> 8) & 0xFF) | (x1 & 0xFF00) | ((x2 & 0xFF00) << 8) |
                                      ((x3 & 0xFF00) << 16));
            // Without branches: which of them broke the run is anybody's guess.
            const unsigned ok0 = (x0 & kNotRunLiteral) == 0;
            const unsigned ok01 = ok0 & ((x1 & kNotRunLiteral) == 0);
            const unsigned ok012 = ok01 & ((x2 & kNotRunLiteral) == 0);
            const unsigned n = ok0 + ok01 + ok012;
            const uint32_t last = main.root(b << (n * Bits));
            if (!MainTable::decodesBelow(last, kNumChars)) {
                bits.consume(n * Bits);
                pos += n;
                break;
            }
            bits.consume(n * Bits + MainTable::length(last));
            bits.refillPartly();
            pos += n + 1;
        }
        reader = bits;
        return pos;
    }

    using LiteralRun = uint32_t (*)(const MainTable&, BitReader&, uint8_t*, uint32_t, uint32_t);
    static constexpr LiteralRun kLiteralRuns[MainTable::kRootBits + 1] = {
        nullptr,       nullptr,       nullptr,       nullptr,       nullptr,        nullptr,
        literalRun<6>, literalRun<7>, literalRun<8>, literalRun<9>, literalRun<10>, literalRun<11>};
    static_assert(kMinRunBits == 6 && MainTable::kRootBits == 11);

    // Decodes literals and matches into the ring up to `end` (the block's or the frame's end).
    template <bool Aligned>
    bool decodeSymbols(const uint32_t end) {
        BitReader bits = bits_;
        uint8_t* const ring = ring_;
        const uint32_t frameEnd = frameEnd_;
        const int64_t lowest = lowestSource_;
        const unsigned matchSymbols = matchSymbols_;
        const LiteralRun literalRun = literalRun_;
        uint32_t pos = pos_;
        uint32_t r0 = r0_, r1 = r1_, r2 = r2_;
        bool ok = true;

        while (pos < end) {
            bits.refill();
            if (literalRun) {
                // Through a copy, so that `bits` itself never has its address taken and stays
                // in registers for the loop.
                BitReader runBits = bits;
                pos = literalRun(main_, runBits, ring, pos, end);
                bits = runBits;
                if (pos == end) break;
                bits.refill();
            }
            uint32_t entry = main_.lookup(bits.buffer());
            bits.consume(MainTable::length(entry));
            uint32_t symbol = MainTable::symbol(entry);
            if (symbol < kNumChars) {
                ring[pos++] = static_cast<uint8_t>(symbol);
                // A refill leaves room for two more literals; take them while they come.
                for (int more = 0; more < 2 && pos < end; ++more) {
                    entry = main_.lookup(bits.buffer());
                    if (MainTable::symbol(entry) >= kNumChars) break;
                    bits.consume(MainTable::length(entry));
                    ring[pos++] = static_cast<uint8_t>(MainTable::symbol(entry));
                }
                continue;
            }
            symbol -= kNumChars;
            if (symbol >= matchSymbols) [[unlikely]] {
                ok = false;
                break;
            }
            uint32_t length = symbol & 7;
            if (length == kNumPrimaryLengths) {
                entry = length_.lookup(bits.buffer());
                bits.consume(LengthTable::length(entry));
                const uint32_t extra = LengthTable::symbol(entry);
                if (extra >= kNumSecondaryLengths) [[unlikely]] {
                    ok = false;
                    break;
                }
                length += extra;
            }
            length += kMinMatch;

            const uint32_t slot = symbol >> 3;
            uint32_t offset;
            if (slot == 0) {
                offset = r0;
            } else if (slot == 1) {
                offset = r1;
                r1 = r0;
                r0 = offset;
            } else if (slot == 2) {
                offset = r2;
                r2 = r0;
                r0 = offset;
            } else {
                const unsigned extraBits = kPositionSlots.extraBits[slot];
                uint32_t formatted = kPositionSlots.base[slot];
                if (Aligned && extraBits >= 3) {
                    formatted += bits.take(extraBits - 3) << 3;
                    bits.refill();
                    entry = aligned_.lookup(bits.buffer());
                    bits.consume(AlignedTable::length(entry));
                    const uint32_t low = AlignedTable::symbol(entry);
                    if (low >= kAlignedSymbols) [[unlikely]] {
                        ok = false;
                        break;
                    }
                    formatted += low;
                } else {
                    formatted += bits.take(extraBits);
                }
                offset = formatted - 2;
                r2 = r1;
                r1 = r0;
                r0 = offset;
            }

            int64_t source = static_cast<int64_t>(pos) - offset;
            if (length > frameEnd - pos || source < lowest) [[unlikely]] {
                ok = false;
                break;
            }
            if (source >= 0) {
                copyMatch(ring + pos, offset, length);
            } else {
                source += ringSize_;
                if (source + length <= ringSize_) {
                    copyFar(ring + pos, ring + source, length);
                } else {
                    for (uint32_t i = 0; i < length; ++i)
                        ring[pos + i] = ring[(source + i) & (ringSize_ - 1)];
                }
            }
            pos += length;
        }

        // A match may not run on past the end of its block.
        if (pos > end) ok = false;
        blockRemaining_ -= std::min(pos, end) - pos_;
        pos_ = pos;
        bits_ = bits;
        r0_ = r0;
        r1_ = r1;
        r2_ = r2;
        return ok;
    }

    // Reverses the encoder's E8 call translation over one frame of output.
    void undoCallTranslation(uint8_t* out, uint32_t size) const {
        if (folderOut_ >= kE8MaxOutput || size <= kE8TranslationTail) return;
        const int64_t fileSize = translationSize_;
        uint8_t* p = out;
        uint8_t* const last = out + size - kE8TranslationTail;
        while (p < last) {
            p = static_cast<uint8_t*>(std::memchr(p, 0xE8, last - p));
            if (!p) break;
            const int64_t current = static_cast<int64_t>(folderOut_) + (p - out);
            const int64_t value = static_cast<int32_t>(readLE32(p + 1));
            if (value >= -current && value < fileSize) {
                const uint32_t relative =
                    static_cast<uint32_t>(value >= 0 ? value - current : value + fileSize);
                storeLE32(p + 1, relative);
            }
            p += 5;
        }
    }

    Allocator alloc_;
    uint8_t* const ring_;
    const uint32_t windowSize_;
    const uint32_t ringSize_;
    const unsigned matchSymbols_;

    uint32_t pos_ = 0;         // ring position of the next output byte
    uint64_t folderOut_ = 0;   // folder bytes output before this frame
    uint32_t frameStart_ = 0;  // ring range of the frame being decoded
    uint32_t frameEnd_ = 0;
    int64_t lowestSource_ = 0;  // lowest ring position a match may copy from (before wrap)

    BitReader bits_;
    const uint8_t* in_ = nullptr;
    uint32_t inSize_ = 0;
    bool rawMode_ = false;  // reading an uncompressed block's bytes at rawPos_
    size_t rawPos_ = 0;
    size_t bitsStart_ = 0;  // input offset where the bit stream (re)started

    bool headerRead_ = false;
    bool translateCalls_ = false;
    uint32_t translationSize_ = 0;
    BlockType blockType_ = kVerbatim;
    uint32_t blockSize_ = 0;
    uint32_t blockRemaining_ = 0;
    uint32_t r0_ = 1, r1_ = 1, r2_ = 1;
    LiteralRun literalRun_ = nullptr;  // the current block's, see literalRunBits()
    bool broken_ = false;

    uint8_t mainLengths_[kMaxMainTreeSymbols];
    uint8_t lengthLengths_[kNumSecondaryLengths];
    uint8_t alignedLengths_[kAlignedSymbols];
    MainTable main_;
    LengthTable length_;
    AlignedTable aligned_;
    PreTable pre_;
};

}  // namespace

BlockDecoder* createLzxDecoder(const Allocator& alloc, unsigned windowBits) {
    if (windowBits < kMinWindowBits || windowBits > kMaxWindowBits) return nullptr;
    if (!alloc.alloc || !alloc.release) return nullptr;
    auto* ring = static_cast<uint8_t*>(alloc.allocate(LzxDecoder::ringBytes(windowBits)));
    if (!ring) return nullptr;
    LzxDecoder* decoder = alloc.make<LzxDecoder>(alloc, windowBits, ring);
    if (!decoder) alloc.deallocate(ring);
    return decoder;
}

}  // namespace cabinet

// What the LZX and Quantum decoders share when they are made: only the windows of their format,
// and memory refused at any point gives no decoder and leaves nothing allocated.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "block_decoder.h"
#include "support/test_allocator.h"

namespace cabinet {
namespace {

struct Lzx {
    static constexpr unsigned kSmallestWindow = 15;
    static constexpr unsigned kLargestWindow = 21;
    static BlockDecoder* create(const Allocator& heap, unsigned windowBits) {
        return createLzxDecoder(heap, windowBits);
    }
};

struct Quantum {
    static constexpr unsigned kSmallestWindow = 10;
    static constexpr unsigned kLargestWindow = 21;
    static BlockDecoder* create(const Allocator& heap, unsigned windowBits) {
        return createQuantumDecoder(heap, windowBits);
    }
};

struct CodecNames {
    template <typename Codec>
    static std::string GetName(int) {
        return std::is_same_v<Codec, Lzx> ? "Lzx" : "Quantum";
    }
};

template <typename Codec>
class DecoderFactoryTest : public ::testing::Test {};

using Codecs = ::testing::Types<Lzx, Quantum>;
TYPED_TEST_SUITE(DecoderFactoryTest, Codecs, CodecNames);

TYPED_TEST(DecoderFactoryTest, CreatesForTheWindowsOfItsFormatOnly) {
    using Codec = TypeParam;
    for (unsigned bits = 0; bits <= 31; ++bits) {
        const bool valid = bits >= Codec::kSmallestWindow && bits <= Codec::kLargestWindow;
        const Allocator heap = testing::CountingHeap::granting(1000);
        BlockDecoder* decoder = Codec::create(heap, bits);
        EXPECT_EQ(decoder != nullptr, valid) << bits;
        destroyDecoder(heap, decoder);
        EXPECT_EQ(testing::CountingHeap::live, 0) << bits;
    }
}

// Every allocation a decoder makes is refused in turn: each refusal gives no decoder and
// returns what was granted before it.
TYPED_TEST(DecoderFactoryTest, RefusedMemoryGivesNoDecoderAndLeaksNothing) {
    using Codec = TypeParam;
    EXPECT_EQ(Codec::create(testing::kRefusing, Codec::kSmallestWindow), nullptr);
    int grants = 0;
    for (;; ++grants) {
        ASSERT_LT(grants, 100) << "never made with all its memory granted";
        const Allocator heap = testing::CountingHeap::granting(grants);
        BlockDecoder* decoder = Codec::create(heap, Codec::kSmallestWindow);
        const bool made = decoder != nullptr;
        destroyDecoder(heap, decoder);
        EXPECT_EQ(testing::CountingHeap::live, 0) << grants << " grants";
        if (made) break;
    }
    // Made from more than one allocation: a refusal after a granted one was among the cases.
    EXPECT_GT(grants, 1);
}

}  // namespace
}  // namespace cabinet

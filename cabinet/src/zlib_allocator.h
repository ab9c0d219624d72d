// zlib takes its memory from the caller's alloc/free callbacks too, like every part of the
// library.
#pragma once

#include <zlib.h>

#include <cstdint>

#include "allocator.h"

namespace cabinet {

// Points `stream` at `alloc` (which must outlive the stream) before inflateInit / deflateInit.
inline void useAllocator(z_stream& stream, const Allocator& alloc) {
    stream.zalloc = [](voidpf opaque, uInt items, uInt size) -> voidpf {
        const uint64_t bytes = uint64_t{items} * size;
        return bytes > UINT32_MAX
                   ? Z_NULL
                   : static_cast<const Allocator*>(opaque)->allocate(static_cast<size_t>(bytes));
    };
    stream.zfree = [](voidpf opaque, voidpf block) {
        static_cast<const Allocator*>(opaque)->deallocate(block);
    };
    stream.opaque = const_cast<Allocator*>(&alloc);
}

}  // namespace cabinet

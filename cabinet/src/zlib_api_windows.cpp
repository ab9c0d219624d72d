// Windows: zlib is linked into the library (a DLL of its own would have to be shipped and
// found), so its entry points are always there.
#include "zlib_api.h"

namespace cabinet {

const ZlibApi* zlibApi() {
    static const ZlibApi linked{&::inflateInit2_,        &::inflate,
                                &::inflateEnd,           &::inflateReset,
                                &::inflateSetDictionary, &::inflateGetDictionary,
                                &::deflateInit2_,        &::deflate,
                                &::deflateEnd,           &::deflateReset};
    return &linked;
}

}  // namespace cabinet

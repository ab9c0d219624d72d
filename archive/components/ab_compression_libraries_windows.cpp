// Windows: zlib and bzip2 are linked into each program (a DLL of their own would have to be
// shipped and found), so their entry points are always there.
#include "archive/components/ab_compression_libraries.h"

namespace pelmora {

const TZlibEntryPoints& LoadZlib() {
    static const TZlibEntryPoints linked{&::inflateInit2_, &::inflate, &::inflateEnd};
    return linked;
}

const TBzip2EntryPoints& LoadBzip2() {
    static const TBzip2EntryPoints linked{&::BZ2_bzDecompressInit, &::BZ2_bzDecompress,
                                          &::BZ2_bzDecompressEnd};
    return linked;
}

}  // namespace pelmora

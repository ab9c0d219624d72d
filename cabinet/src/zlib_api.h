// The zlib entry points the MSZIP decoder and encoder call, gathered in one table. On Windows
// zlib is linked into the library and the table points at it. Elsewhere zlib is loaded by its
// soname the first time an MSZIP folder is read or written, so a program that reads only LZX
// folders (every theme pack) never loads it, and the library names no zlib among what it
// needs at start.
#pragma once

#include <zlib.h>

namespace cabinet {

// zlib.h's functions by their own names and types. inflateInit2 and deflateInit2 are macros
// there that call inflateInit2_ / deflateInit2_ with ZLIB_VERSION and sizeof(z_stream); a
// caller of the table passes those two itself.
struct ZlibApi {
    decltype(&::inflateInit2_) inflateInit2_ = nullptr;
    decltype(&::inflate) inflate = nullptr;
    decltype(&::inflateEnd) inflateEnd = nullptr;
    decltype(&::inflateReset) inflateReset = nullptr;
    decltype(&::inflateSetDictionary) inflateSetDictionary = nullptr;
    decltype(&::inflateGetDictionary) inflateGetDictionary = nullptr;
    decltype(&::deflateInit2_) deflateInit2_ = nullptr;
    decltype(&::deflate) deflate = nullptr;
    decltype(&::deflateEnd) deflateEnd = nullptr;
    decltype(&::deflateReset) deflateReset = nullptr;
};

// The table, or null when zlib cannot be loaded or lacks one of the entry points. The first
// call loads it (once for the process, whichever thread comes first; the others wait for it);
// every later call answers the same table, which stays valid for the life of the process.
const ZlibApi* zlibApi();

// Tests only, and only where zlib is loaded at run time (not on Windows): the soname the next
// zlibApi() loads from instead of the system's zlib (null: the system's again); the table
// loaded so far is forgotten. `soname` must outlive its use. No MSZIP decoder or encoder may be
// alive, and no other thread may use the library, while it is called.
void setZlibSonameForTesting(const char* soname);

}  // namespace cabinet

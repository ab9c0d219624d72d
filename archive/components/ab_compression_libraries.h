// zlib and bzip2 as the gzip and bzip2 checks call them, each through a table of its entry
// points. On Windows both are linked in. Elsewhere each is loaded by its soname when a check
// first needs it, which is when a file starts with a gzip or bzip2 header: a run over theme
// packs never loads either, and no program names them among the libraries it loads at start.
#pragma once

#include <bzlib.h>
#include <zlib.h>

#include <string>

namespace pelmora {

// zlib.h's functions by their own names and types. inflateInit2 is a macro there that calls
// inflateInit2_ with ZLIB_VERSION and sizeof(z_stream); a caller passes those two itself.
struct TZlibEntryPoints {
    decltype(&::inflateInit2_) inflateInit2_ = nullptr;
    decltype(&::inflate) inflate = nullptr;
    decltype(&::inflateEnd) inflateEnd = nullptr;
};

// bzlib.h's functions by their own names and types.
struct TBzip2EntryPoints {
    decltype(&::BZ2_bzDecompressInit) BZ2_bzDecompressInit = nullptr;
    decltype(&::BZ2_bzDecompress) BZ2_bzDecompress = nullptr;
    decltype(&::BZ2_bzDecompressEnd) BZ2_bzDecompressEnd = nullptr;
};

// The library's entry points. The first call loads it, once for the process (whichever thread
// comes first; the others wait for it); the table stays valid for the life of the process.
// Raise EAbNoZlib / EAbNoBzip2, naming the library, when it cannot be loaded or lacks one of
// the entry points; a library that could not be loaded is not tried again.
const TZlibEntryPoints& LoadZlib();
const TBzip2EntryPoints& LoadBzip2();

// Tests only, and only where the libraries are loaded at run time (not on Windows): the soname
// the next LoadZlib / LoadBzip2 loads from instead of the system's library (empty: the
// system's again); what was loaded so far is forgotten. No check may be running meanwhile.
void SetZlibNameForTesting(const std::string& soname);
void SetBzip2NameForTesting(const std::string& soname);

}  // namespace pelmora

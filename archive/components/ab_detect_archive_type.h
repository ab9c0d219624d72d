// Archive type detection: which archive format a file holds.
#pragma once

#include <string>

#include "archive/core/ab_archive_types.h"

// The archive format a file holds: the asserted type, or the extension's hint when none is
// asserted, confirmed by the check that belongs to it; without any hint, every check in turn.
// A file that is missing or empty gets the hint unchecked. Raises the stream layer's
// "Cannot open file" error for a file that exists but cannot be read, EAbNoCabinetDll when
// the cabinet check needs the library and it cannot be loaded, EAbNoZlib or EAbNoBzip2 when a
// gzip or bzip2 header is found and the library to read behind it cannot be loaded, and
// EAbDecompressionError for damaged data behind a gzip or bzip2 header.
TAbArchiveType DetectArchiveType(const std::u16string& FileName, TAbArchiveType AssertedType);

// The hint of a file name's extension (".ZIP", ".CAB", ...; any letter case).
TAbArchiveType ArchiveTypeOfExtension(const std::u16string& FileName);

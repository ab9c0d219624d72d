// The C++ library of MinGW cannot tell a link from its target, so the attributes are read
// from the system: a junction leads out of a folder as surely as a symbolic link does.
#include <windows.h>

#include "util/path_entry_kind.h"

namespace {

// Reparse tags whose data names another place; a tag without that mark (a cloud placeholder,
// a deduplicated file) leaves the entry where it is.
constexpr DWORD kNameSurrogateTag = 0x20000000;

// The reparse tag of path, or 0 where the system reports none.
DWORD reparseTagOf(const std::filesystem::path& path) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    FindClose(search);
    return found.dwReserved0;
}

}  // namespace

PathEntryKind pathEntryKind(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathEntryKind::missing;
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return PathEntryKind::other;
    // A reparse point of unknown kind is taken for a link: refusing a harmless folder costs
    // one member, following a link can write anywhere.
    const DWORD tag = reparseTagOf(path);
    if (tag != 0 && !(tag & kNameSurrogateTag)) return PathEntryKind::other;
    return PathEntryKind::link;
}

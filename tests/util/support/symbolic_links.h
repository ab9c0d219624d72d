// Symbolic links for fixtures, where the system can make them: Windows only for users allowed
// to (or in developer mode), Wine not at all. A test that needs one skips itself with
// kNoSymbolicLinks.
#pragma once

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace testsupport {

inline constexpr const char* kNoSymbolicLinks =
    "this system cannot make symbolic links here (Wine, or Windows without the privilege)";

#ifdef _WIN32

inline bool isReparsePoint(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Makes link point at target (a folder when folder is true); false where that is refused.
inline bool makeSymbolicLink(const std::filesystem::path& target, const std::filesystem::path& link,
                             bool folder) {
    const DWORD flags =
        (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    // Wine answers success and makes nothing: only a link that is there counts.
    return CreateSymbolicLinkW(link.c_str(), target.c_str(), flags) && isReparsePoint(link);
}

#else

// Makes link point at target (a folder when folder is true); false where that is refused.
inline bool makeSymbolicLink(const std::filesystem::path& target, const std::filesystem::path& link,
                             bool folder) {
    std::error_code error;
    if (folder) {
        std::filesystem::create_directory_symlink(target, link, error);
    } else {
        std::filesystem::create_symlink(target, link, error);
    }
    return !error;
}

#endif

}  // namespace testsupport

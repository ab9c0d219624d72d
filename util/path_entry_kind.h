// What a path names on disk, seen without following a link at its end.
#pragma once

#include <filesystem>

enum class PathEntryKind {
    missing,  // nothing there, or the system cannot say
    link,     // a link that leads somewhere else: followed, it could lead anywhere
    other,    // a real file or folder
};

// On Windows every redirecting reparse point (symbolic link, junction, mount point) is a link.
PathEntryKind pathEntryKind(const std::filesystem::path& path);

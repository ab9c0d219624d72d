#include <system_error>

#include "util/path_entry_kind.h"

PathEntryKind pathEntryKind(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
    if (std::filesystem::is_symlink(status)) return PathEntryKind::link;
    if (error || !std::filesystem::exists(status)) return PathEntryKind::missing;
    return PathEntryKind::other;
}

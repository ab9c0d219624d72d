// Fixtures of the Spotlight harvest's tests: cache files that look like pictures to the
// harvest, the place of a cache below a Windows user's folder, lines of a mount table, and the
// state of a folder tree as seen without following links (to show that it was left alone).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "support/files.h"

namespace testsupport {

// The cache below a Windows user's folder ("Users/NAME/" + this).
inline const std::string kSpotlightCacheBelowUser =
    "AppData/Local/Packages/Microsoft.Windows.ContentDeliveryManager_cw5n1h2txyewy/LocalState/"
    "Assets";

// The start of a JPEG whose frame header says `width`, padded with 0x01 to `size` bytes: the
// harvest reads only the header.
inline std::string jpegOfWidth(int width, size_t size) {
    std::string bytes("\xFF\xD8\xFF\xC0\x00\x11\x08\x04\x38", 9);
    bytes += static_cast<char>(width >> 8);
    bytes += static_cast<char>(width & 0xFF);
    bytes.resize(size, '\x01');
    return bytes;
}

// A JPEG header of `width` that the file system stretches to `size` bytes without storing
// them (a sparse file): a terabyte costs nothing to make.
inline void writeSparsePicture(const std::filesystem::path& file, int width, uintmax_t size) {
    writeFile(file, jpegOfWidth(width, 64));
    std::filesystem::resize_file(file, size);
}

// One line of /proc/self/mounts, the mount point written with the table's escapes for blanks,
// tabs, newlines and backslashes.
inline std::string mountLine(const std::string& device, const std::filesystem::path& point,
                             const std::string& type) {
    std::string escaped;
    for (const char c : point.string()) {
        switch (c) {
            case ' ':
                escaped += "\\040";
                break;
            case '\t':
                escaped += "\\011";
                break;
            case '\n':
                escaped += "\\012";
                break;
            case '\\':
                escaped += "\\134";
                break;
            default:
                escaped += c;
        }
    }
    return device + " " + escaped + " " + type + " rw,relatime 0 0\n";
}

// A file's bytes as a test failure shows them: short ones in full, long ones by their size and
// an FNV-1a hash, so that a megabyte does not flood the log.
inline std::string summary(const std::string& bytes) {
    if (bytes.size() <= 64) return bytes;
    uint64_t hash = 0xcbf29ce484222325;
    for (const char c : bytes) hash = (hash ^ uint8_t(c)) * 0x100000001b3;
    return std::to_string(bytes.size()) + " bytes, hash " + std::to_string(hash);
}

// Every entry under folder (the folder itself as "."), seen without following links: a file
// as its bytes (long ones summed up), a link as where it points, anything else by its kind. Two
// equal states mean nothing in the tree was added, removed, replaced or rewritten.
inline std::map<std::string, std::string> treeState(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> state;
    const auto describe = [](const fs::path& path) -> std::string {
        std::error_code error;
        const fs::file_status status = fs::symlink_status(path, error);
        if (error || !fs::exists(status)) return "missing";
        if (fs::is_symlink(status)) return "link to " + fs::read_symlink(path).string();
        if (fs::is_regular_file(status)) return "file: " + summary(readFile(path));
        if (fs::is_directory(status)) return "folder";
        return "other";
    };
    state["."] = describe(folder);
    if (state["."] != "folder") return state;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        state[fs::relative(it->path(), folder).generic_string()] = describe(it->path());
    }
    return state;
}

}  // namespace testsupport

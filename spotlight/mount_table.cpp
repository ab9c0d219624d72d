#include "spotlight/mount_table.h"

#include <algorithm>
#include <array>

namespace {

bool isOctalDigit(char c) {
    return c >= '0' && c <= '7';
}

// The table writes the characters that would split a field as a backslash and three octal
// digits; anything else stands for itself.
std::string unescapeField(std::string_view field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // Three digits after the backslash, the first at most 3: a byte's value.
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' &&
            field[i + 1] <= '3' && isOctalDigit(field[i + 2]) && isOctalDigit(field[i + 3])) {
            out += static_cast<char>((field[i + 1] - '0') << 6 | (field[i + 2] - '0') << 3 |
                                     (field[i + 3] - '0'));
            i += 3;
            continue;
        }
        out += field[i];
    }
    return out;
}

// The blank-separated fields of one line.
std::vector<std::string_view> fieldsOf(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t at = 0;
    while (at < line.size()) {
        const size_t start = line.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) break;
        const size_t end = std::min(line.find_first_of(" \t", start), line.size());
        fields.push_back(line.substr(start, end - start));
        at = end;
    }
    return fields;
}

}  // namespace

std::vector<TMount> ParseMountTable(std::string_view text) {
    std::vector<TMount> mounts;
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        const std::vector<std::string_view> fields = fieldsOf(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        if (fields.size() < 3) continue;
        mounts.push_back(
            {std::filesystem::path(unescapeField(fields[1])), unescapeField(fields[2])});
    }
    return mounts;
}

bool MayHoldWindows(std::string_view type) {
    static constexpr std::array<std::string_view, 7> kWindowsTypes = {
        "ntfs", "ntfs3", "fuseblk", "vfat", "exfat", "9p", "drvfs"};
    return std::find(kWindowsTypes.begin(), kWindowsTypes.end(), type) != kWindowsTypes.end();
}

/*
 * Finds a file whose name may differ from the one on disk only in letter case. An existing exact
 * path is returned as it is; otherwise the folder's entries are read, and the first whose name
 * matches ignoring case replaces the name part. A name with no match comes back unchanged.
 */
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "archive/cab/ab_case_insensitive_file.h"
#include "archive/cab/ab_code_page.h"
#include "archive/core/ab_stream.h"

namespace pelmora {
namespace {

// Folds the letters Windows folds in file names for the scripts theme packs use: ASCII and
// the Latin-1 letters.
char16_t foldCase(char16_t c) {
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
    // Latin-1 small letters sit 32 above their capitals; 0xF7 is the division sign, and ÿ's
    // capital lies outside Latin-1.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
    if (c == 0xFF) return 0x178;
    return c;
}

bool sameIgnoringCase(const std::u16string& a, const std::u16string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char16_t x, char16_t y) { return foldCase(x) == foldCase(y); });
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

std::u16string findFileIgnoringCase(const std::u16string& fileName) {
    if (exists(nativePath(fileName))) return fileName;
    // Only '/' splits folder from name; a bare name is looked for in the current folder.
    std::size_t cut = fileName.find_last_of(u'/');
    std::u16string folder = cut == std::u16string::npos ? u"" : fileName.substr(0, cut + 1);
    std::u16string name = cut == std::u16string::npos ? fileName : fileName.substr(cut + 1);
    std::string nativeFolder = folder.empty() ? "." : nativePath(folder);
    DIR* dir = ::opendir(nativeFolder.c_str());
    if (!dir) return fileName;
    std::u16string found = fileName;
    // Several entries differing only in case: readdir's order picks the winner.
    while (dirent* entry = ::readdir(dir)) {
        std::u16string candidate = codepage::utf8ToUtf16(entry->d_name);
        if (sameIgnoringCase(candidate, name)) {
            found = folder + candidate;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

}  // namespace pelmora

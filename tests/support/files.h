// Whole files written and read in one call, and the trees of files that tests compare.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// Writes the bytes, making the file's folders first; throws when the file cannot be written,
// so that a fixture never silently lacks its content.
void writeFile(const std::filesystem::path& path, std::string_view bytes);
void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// The whole file; throws when it cannot be opened, so that a missing file never reads as an
// empty one.
std::string readFile(const std::filesystem::path& path);
std::vector<uint8_t> readBytes(const std::filesystem::path& path);

// The regular files under folder, as paths relative to it with "/", sorted; none when the
// folder does not exist.
std::vector<std::string> filesUnder(const std::filesystem::path& folder);
// The same files with their bytes.
std::map<std::string, std::vector<uint8_t>> readTree(const std::filesystem::path& folder);

// A path named in UTF-8, as the tests write names, whatever the system's narrow code page.
std::filesystem::path utf8Path(std::string_view utf8);
// A path as UTF-16 (the tests use ASCII and UTF-8 paths).
std::u16string u16(const std::filesystem::path& path);
// A relative path written with "/" in this system's own separators ("a\\b" on Windows).
std::u16string nativeSeparators(std::u16string_view path);

}  // namespace testsupport

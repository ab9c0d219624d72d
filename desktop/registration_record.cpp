#include "desktop/registration_record.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

#include "desktop/file_replacement.h"
#include "util/utf16_text.h"

namespace fs = std::filesystem;

namespace {

constexpr char kExtension[] = ".record";

std::string encoded(std::string_view value) {
    std::string out;
    for (char c : value) {
        if (c == '%') {
            out += "%25";
        } else if (c == '\n') {
            out += "%0A";
        } else if (c == '\r') {
            out += "%0D";
        } else {
            out += c;
        }
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string decoded(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '%' && i + 2 < value.size() && hexDigit(value[i + 1]) >= 0 &&
            hexDigit(value[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(value[i + 1]) * 16 + hexDigit(value[i + 2]));
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out;
}

fs::path recordFile(const fs::path& folder, std::u16string_view id) {
    return folder / fs::path(std::u16string(id) + u".record");
}

}  // namespace

std::string RegistrationRecordText(const TRegistrationRecord& record) {
    std::string text =
        "# A background registration written by pelmora-extract -b; --forget reads it.\n";
    const auto line = [&text](std::string_view key, std::string_view value) {
        text += std::string(key) + "=" + encoded(value) + "\n";
    };
    line("title", utf16ToUtf8(record.Title));
    for (const fs::path& pack : record.Packs) line("pack", pack.string());
    for (const fs::path& folder : record.Folders) line("folder", folder.string());
    for (const fs::path& picture : record.Pictures) line("picture", picture.string());
    for (const auto& [writer, path] : record.Entries) line(writer, path.string());
    return text;
}

TRegistrationRecord ParseRegistrationRecord(std::u16string id, std::string_view text) {
    TRegistrationRecord record;
    record.Id = std::move(id);
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) {
        const size_t equals = line.find('=');
        if (line.starts_with('#') || equals == std::string::npos) continue;
        const std::string key = line.substr(0, equals);
        const std::string value = decoded(std::string_view(line).substr(equals + 1));
        if (key == "title") {
            record.Title = utf8ToUtf16(value);
        } else if (key == "pack") {
            record.Packs.emplace_back(value);
        } else if (key == "folder") {
            record.Folders.emplace_back(value);
        } else if (key == "picture") {
            record.Pictures.emplace_back(value);
        } else if (!value.empty()) {
            record.Entries.emplace_back(key, value);
        }
    }
    return record;
}

std::vector<TRegistrationRecord> ReadRegistrationRecords(const fs::path& folder) {
    std::vector<TRegistrationRecord> records;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& file = it->path();
        if (file.extension() != kExtension || !it->is_regular_file(error)) continue;
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        records.push_back(ParseRegistrationRecord(file.stem().u16string(), text.str()));
    }
    std::sort(records.begin(), records.end(),
              [](const auto& a, const auto& b) { return a.Id < b.Id; });
    return records;
}

void WriteRegistrationRecord(const fs::path& folder, const TRegistrationRecord& record) {
    fs::create_directories(folder);
    ReplaceFileWith(recordFile(folder, record.Id), RegistrationRecordText(record));
}

void RemoveRegistrationRecord(const fs::path& folder, std::u16string_view id) {
    std::error_code error;
    fs::remove(recordFile(folder, id), error);
    if (error)
        throw fs::filesystem_error("cannot remove the record", recordFile(folder, id), error);
    fs::remove(folder, error);  // only when empty
}

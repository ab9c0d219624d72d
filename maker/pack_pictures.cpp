#include "maker/pack_pictures.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <system_error>

#include "archive/core/ab_file_system.h"
#include "archive/core/ab_stream.h"
#include "archive/core/ab_text.h"
#include "util/member_output_path.h"
#include "util/utf16_text.h"

namespace fs = std::filesystem;

namespace {

std::u16string upperCase(std::u16string_view text) {
    std::u16string upper(text);
    for (char16_t& c : upper) c = unicodeUpper(c);
    return upper;
}

// The extension with its dot, or empty; a name's leading dot starts no extension.
size_t extensionStart(std::u16string_view name) {
    const size_t dot = name.rfind(u'.');
    return dot == std::u16string_view::npos || dot == 0 ? name.size() : dot;
}

const char16_t* extensionOf(TPictureType format) {
    switch (format) {
        case TPictureType::ptPng:
            return u".png";
        case TPictureType::ptBmp:
            return u".bmp";
        case TPictureType::ptJpeg:
            break;
    }
    return u".jpg";
}

bool isPictureExtension(std::u16string_view extension) {
    for (const char16_t* known : {u".jpg", u".jpeg", u".jpe", u".jfif", u".png", u".bmp", u".dib",
                                  u".gif", u".tif", u".tiff", u".webp", u".heic"}) {
        if (sameTextAscii(extension, known)) return true;
    }
    return false;
}

std::string text(const std::u16string& path) {
    return utf16ToUtf8(path);
}

[[noreturn]] void fail(const std::u16string& source, const std::string& why) {
    throw EPackError(utf8ToUtf16(text(source) + ": " + why));
}

bool isHidden(const fs::path& path) {
    const std::u16string name = path.filename().u16string();
    return !name.empty() && name[0] == u'.';
}

// The picture format of a regular file, reading its header, or nothing when it is no picture;
// an unreadable file raises.
std::optional<TPictureType> formatOf(const std::u16string& file) {
    // Opened once on our side first: a file that cannot be read is reported with the
    // system's reason, not taken for a file of another kind.
    try {
        TFileStream probe(file, TFileOpenMode::ReadShareDenyWrite);
    } catch (const EStreamError& error) {
        throw EPackError(error.Message());
    }
    const std::optional<TPictureSize> size = ReadPictureSize(toFsPath(file));
    if (!size) return std::nullopt;
    return size->Type;
}

int64_t sizeOf(const std::u16string& file) {
    std::error_code error;
    const auto size = fs::file_size(toFsPath(file), error);
    if (error) fail(file, error.message());
    return static_cast<int64_t>(size);
}

TPackPicture pictureAt(const std::u16string& file, TPictureType format) {
    TPackPicture picture;
    picture.Source = file;
    picture.Format = format;
    picture.Size = sizeOf(file);
    picture.FileName = PictureFileName(fromFsPath(toFsPath(file).filename()), format);
    return picture;
}

struct FolderEntries {
    std::vector<fs::path> files;
    std::vector<fs::path> folders;
};

// The entries of one folder, hidden ones left out, each kind sorted by name (letter case
// ignored first, so that "b.jpg" comes before "C.jpg").
FolderEntries entriesOf(const fs::path& folder) {
    FolderEntries entries;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) fail(fromFsPath(folder), "cannot read the folder: " + error.message());
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) break;
        if (isHidden(it->path())) continue;
        std::error_code kind;
        if (it->is_symlink(kind) && it->is_directory(kind)) continue;
        if (it->is_directory(kind)) {
            entries.folders.push_back(it->path());
        } else if (it->is_regular_file(kind)) {
            entries.files.push_back(it->path());
        }
    }
    if (error) fail(fromFsPath(folder), "cannot read the folder: " + error.message());
    auto byName = [](const fs::path& a, const fs::path& b) {
        const std::u16string left = a.filename().u16string(), right = b.filename().u16string();
        const std::u16string upperLeft = upperCase(left), upperRight = upperCase(right);
        return upperLeft != upperRight ? upperLeft < upperRight : left < right;
    };
    std::sort(entries.files.begin(), entries.files.end(), byName);
    std::sort(entries.folders.begin(), entries.folders.end(), byName);
    return entries;
}

void collectFolder(const fs::path& folder, bool recurse, TPictureCollection& collection,
                   size_t& leftOut) {
    const FolderEntries entries = entriesOf(folder);
    for (const fs::path& file : entries.files) {
        const std::u16string path = fromFsPath(file);
        const std::optional<TPictureType> format = formatOf(path);
        if (format == TPictureType::ptJpeg || format == TPictureType::ptPng) {
            collection.Pictures.push_back(pictureAt(path, *format));
        } else {
            ++leftOut;
        }
    }
    if (!recurse) return;
    for (const fs::path& below : entries.folders) collectFolder(below, true, collection, leftOut);
}

}  // namespace

std::u16string WindowsFileName(std::u16string_view name) {
    std::u16string safe(name);
    for (char16_t& c : safe) {
        if (c < 0x20 || c == 0x7F ||
            std::u16string_view(u"\"*/:<>?\\|").find(c) != std::u16string_view::npos)
            c = u'_';
    }
    if (safe.find_first_not_of(u". ") == std::u16string::npos) safe.assign(safe.size() + 1, u'_');
    if (namesWindowsDevice(safe)) safe.insert(0, 1, u'_');
    return safe;
}

std::u16string PictureFileName(std::u16string_view fileName, TPictureType format) {
    const std::u16string_view wanted = extensionOf(format);
    const size_t dot = extensionStart(fileName);
    const std::u16string_view extension = fileName.substr(dot);
    std::u16string name(fileName);
    if (!sameTextAscii(extension, wanted)) {
        if (isPictureExtension(extension)) name.resize(dot);
        name += wanted;
    }
    return WindowsFileName(name);
}

void MakeNamesUnique(std::vector<TPackPicture>& pictures, size_t maxBytes) {
    std::set<std::u16string> taken;  // upper-cased
    for (TPackPicture& picture : pictures) {
        const size_t dot = extensionStart(picture.FileName);
        const std::u16string stem = picture.FileName.substr(0, dot);
        const std::u16string extension = picture.FileName.substr(dot);
        for (int number = 1;; ++number) {
            const std::u16string suffix =
                number == 1 ? std::u16string() : u" (" + utf8ToUtf16(std::to_string(number)) + u")";
            std::u16string cut = stem;
            while (!cut.empty() && utf16ToUtf8(cut + suffix + extension).size() > maxBytes) {
                cut.pop_back();
                // Never half a character: a high surrogate goes with its pair.
                if (!cut.empty() && isHighSurrogate(cut.back())) cut.pop_back();
            }
            const std::u16string name = cut + suffix + extension;
            if (taken.insert(upperCase(name)).second) {
                picture.FileName = name;
                break;
            }
        }
    }
}

TPictureCollection CollectPictures(const std::vector<std::u16string>& sources, bool recurse) {
    TPictureCollection collection;
    for (const std::u16string& source : sources) {
        std::error_code error;
        const fs::file_status status = fs::status(toFsPath(source), error);
        if (!fs::exists(status)) {
            fail(source, error && error != std::errc::no_such_file_or_directory
                             ? error.message()
                             : "no such file or folder");
        }
        if (fs::is_directory(status)) {
            const size_t before = collection.Pictures.size();
            size_t leftOut = 0;
            collectFolder(toFsPath(source), recurse, collection, leftOut);
            if (collection.Pictures.size() == before) {
                fail(source, recurse ? "no JPEG or PNG picture in the folder or below it"
                                     : "no JPEG or PNG picture in the folder");
            }
            if (leftOut > 0) collection.Notes.push_back({source, leftOut});
            continue;
        }
        if (!fs::is_regular_file(status)) fail(source, "not a picture: not a regular file");
        const std::optional<TPictureType> format = formatOf(source);
        if (!format) {
            fail(source, "not a picture Windows shows as a background (a JPEG, PNG or BMP file)");
        }
        collection.Pictures.push_back(pictureAt(source, *format));
    }
    return collection;
}

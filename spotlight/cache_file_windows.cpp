// Windows: an entry is opened without following a reparse point and checked through its
// handle: a symbolic link, a junction or any other reparse point is refused, and so is
// anything that is not a file on a disk (a named pipe, a device).
#include <windows.h>

#include <algorithm>

#include "spotlight/cache_file.h"
#include "util/errors.h"

namespace fs = std::filesystem;

namespace {

HANDLE handleOf(intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

std::u16string lastErrorText() {
    return systemErrorText(int32_t(GetLastError()));
}

}  // namespace

std::unique_ptr<TCacheFile> TCacheFile::Open(const fs::path& file, uint64_t smallest) {
    // The listing's own attributes first: a small file, a folder or a reparse point is not
    // opened at all.
    WIN32_FILE_ATTRIBUTE_DATA seen;
    if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &seen) ||
        (seen.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
        (uint64_t(seen.nFileSizeHigh) << 32 | seen.nFileSizeLow) < smallest) {
        return nullptr;
    }
    const HANDLE handle = CreateFileW(
        file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        CloseHandle(handle);
        return nullptr;
    }
    const uint64_t size = uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    if (size < smallest) {
        CloseHandle(handle);
        return nullptr;
    }
    return std::unique_ptr<TCacheFile>(new TCacheFile(reinterpret_cast<intptr_t>(handle), size));
}

TCacheFile::~TCacheFile() {
    CloseHandle(handleOf(FHandle));
}

size_t TCacheFile::ReadAt(uint64_t offset, uint8_t* out, size_t count) const {
    size_t done = 0;
    while (done < count) {
        OVERLAPPED at{};
        const uint64_t position = offset + done;
        at.Offset = DWORD(position);
        at.OffsetHigh = DWORD(position >> 32);
        DWORD got = 0;
        const DWORD chunk = DWORD(std::min<size_t>(count - done, 1u << 30));
        if (!ReadFile(handleOf(FHandle), out + done, chunk, &got, &at) || got == 0) break;
        done += got;
    }
    return done;
}

namespace replacementfile {

intptr_t createNew(const fs::path& name, bool& taken, std::u16string& reason) {
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_HIDDEN, nullptr);
    taken = file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS;
    if (file == INVALID_HANDLE_VALUE) {
        reason = lastErrorText();
        return -1;
    }
    return reinterpret_cast<intptr_t>(file);
}

bool write(intptr_t file, const uint8_t* data, size_t count, std::u16string& reason) {
    while (count > 0) {
        DWORD written = 0;
        const DWORD chunk = DWORD(std::min<size_t>(count, 1u << 30));
        if (!WriteFile(handleOf(file), data, chunk, &written, nullptr) || written == 0) {
            reason = lastErrorText();
            return false;
        }
        data += written;
        count -= written;
    }
    return true;
}

bool close(intptr_t file, std::u16string& reason) {
    if (CloseHandle(handleOf(file))) return true;
    reason = lastErrorText();
    return false;
}

bool replace(const fs::path& name, const fs::path& target, std::u16string& reason) {
    // The copy is not hidden once it is in place.
    SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (MoveFileExW(name.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    reason = lastErrorText();
    return false;
}

void remove(const fs::path& name) noexcept {
    DeleteFileW(name.c_str());
}

}  // namespace replacementfile

// What the archive code asks of the operating system, declared once and implemented once per
// platform (ab_platform_posix.cpp, ab_platform_windows.cpp): the program's own path, a file
// system entry's attributes, short name and free space, and local time and its display.
// Paths are UTF-16 disk paths of the platform.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "archive/core/ab_date_time.h"

namespace platform {

// The running program's own file path; empty when the system cannot tell.
std::u16string programFilePath();

struct EntryData {
    int32_t attributes = 0;  // Windows attribute bits (faDirectory, faReadOnly, ...)
    int64_t size = 0;        // bytes; 0 for a folder
    int64_t lastWriteUnixSeconds = 0;
};
// Fills data and answers true when the file or folder exists.
bool readEntryData(std::u16string_view path, EntryData& data);

// Which file or folder path names, a link at its end followed: the volume it lies on and its
// number there, the same for every path that reaches it. False when nothing is there or the
// system cannot tell.
struct EntryIdentity {
    uint64_t volume = 0;
    uint64_t index = 0;
    bool operator==(const EntryIdentity&) const = default;
};
bool readEntryIdentity(std::u16string_view path, EntryIdentity& identity);

// The short name of the last element of path, or its long name where it has none; empty
// when the entry does not exist.
std::u16string shortNameOf(std::u16string_view path);

// The bytes that the file system holding path (a folder) can still take for this user;
// -1 when the system cannot tell.
int64_t freeSpaceOf(std::u16string_view path);

// A moment given as seconds since 1970-01-01 UTC, in local time (the platform's time zone);
// the zero value when the system cannot convert it.
TAbDateTime localDateTimeFromUnix(int64_t seconds, int32_t milliseconds = 0);

// The moment in the user's short date and long time format.
std::u16string shortDateLongTimeText(const TAbDateTime& value);

}  // namespace platform

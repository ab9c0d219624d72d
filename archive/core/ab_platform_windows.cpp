// Windows side of the platform services: attributes, sizes and times straight from the file
// system, the 8.3 short names where the volume keeps them, the free space this user may fill,
// and the user's own date and time formats. Every path goes to the wide-character API, never
// through the ANSI code page.
#include <windows.h>

#include <limits>
#include <string>
#include <vector>

#include "archive/core/ab_platform.h"

namespace platform {
namespace {

std::wstring wide(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}

std::u16string fromWide(const wchar_t* text, size_t length) {
    return std::u16string(text, text + length);
}

// FILETIME counts 100-nanosecond steps from 1601-01-01 UTC.
constexpr int64_t kFileTimeStepsPerSecond = 10000000;
constexpr int64_t kSecondsFrom1601To1970 = 11644473600;

int64_t unixSecondsOf(const FILETIME& time) {
    const int64_t steps = (static_cast<int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return steps / kFileTimeStepsPerSecond - kSecondsFrom1601To1970;
}

}  // namespace

std::u16string programFilePath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) return fromWide(buffer.data(), length);
        buffer.resize(buffer.size() * 2);  // the name was cut: try again with more room
    }
}

bool readEntryData(std::u16string_view path, EntryData& data) {
    WIN32_FILE_ATTRIBUTE_DATA info{};
    if (!GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &info)) return false;
    // The attribute bits the archive formats store are Windows' own.
    data.attributes = static_cast<int32_t>(info.dwFileAttributes & 0xFF);
    const bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    data.size = folder ? 0
                       : static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) |
                                              info.nFileSizeLow);
    data.lastWriteUnixSeconds = unixSecondsOf(info.ftLastWriteTime);
    return true;
}

bool readEntryIdentity(std::u16string_view path, EntryIdentity& identity) {
    // Opened for no access at all, which a folder allows with backup semantics.
    HANDLE handle =
        CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (!known) return false;
    identity.volume = info.dwVolumeSerialNumber;
    identity.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

std::u16string shortNameOf(std::u16string_view path) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(wide(path).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return {};
    FindClose(search);
    const wchar_t* name = found.cAlternateFileName[0] ? found.cAlternateFileName : found.cFileName;
    return fromWide(name, wcslen(name));
}

int64_t freeSpaceOf(std::u16string_view path) {
    ULARGE_INTEGER available{};
    // The space this user may still fill, quotas included.
    if (!GetDiskFreeSpaceExW(wide(path).c_str(), &available, nullptr, nullptr)) return -1;
    constexpr auto kMost = static_cast<ULONGLONG>(std::numeric_limits<int64_t>::max());
    return available.QuadPart > kMost ? std::numeric_limits<int64_t>::max()
                                      : static_cast<int64_t>(available.QuadPart);
}

TAbDateTime localDateTimeFromUnix(int64_t seconds, int32_t milliseconds) {
    const int64_t steps = (seconds + kSecondsFrom1601To1970) * kFileTimeStepsPerSecond;
    FILETIME utc{static_cast<DWORD>(steps & 0xFFFFFFFF), static_cast<DWORD>(steps >> 32)};
    SYSTEMTIME universal{};
    SYSTEMTIME local{};
    if (!FileTimeToSystemTime(&utc, &universal)) return {};
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local)) return {};
    return {local.wYear,   local.wMonth,  local.wDay,  local.wHour,
            local.wMinute, local.wSecond, milliseconds};
}

std::u16string shortDateLongTimeText(const TAbDateTime& value) {
    SYSTEMTIME moment{};
    moment.wYear = static_cast<WORD>(value.Year);
    moment.wMonth = static_cast<WORD>(value.Month);
    moment.wDay = static_cast<WORD>(value.Day);
    moment.wHour = static_cast<WORD>(value.Hour);
    moment.wMinute = static_cast<WORD>(value.Minute);
    moment.wSecond = static_cast<WORD>(value.Second);
    wchar_t date[128];
    wchar_t time[128];
    const int dateLength = GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &moment,
                                           nullptr, date, 128, nullptr);
    const int timeLength =
        GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &moment, nullptr, time, 128);
    if (dateLength <= 0 || timeLength <= 0) return {};
    // Both lengths count the terminating zero.
    return fromWide(date, static_cast<size_t>(dateLength - 1)) + u" " +
           fromWide(time, static_cast<size_t>(timeLength - 1));
}

}  // namespace platform

// POSIX side of the platform services: attributes come from stat(), there are no short
// names, free space from statvfs(), and local time and its format from the C library's time
// zone and locale.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "archive/core/ab_file_system.h"
#include "archive/core/ab_platform.h"
#include "archive/core/ab_text.h"

namespace platform {

std::u16string programFilePath() {
    std::vector<char> buffer(4096);
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0) return {};
    return utf8ToUtf16(std::string_view(buffer.data(), static_cast<size_t>(length)));
}

bool readEntryData(std::u16string_view path, EntryData& data) {
    struct stat info {};
    if (stat(utf16ToUtf8(path).c_str(), &info) != 0) return false;
    int32_t attributes = 0;
    if (S_ISDIR(info.st_mode)) {
        attributes |= faDirectory;
    } else {
        attributes |= faArchive;
    }
    if ((info.st_mode & S_IWUSR) == 0) attributes |= faReadOnly;
    const size_t slash = path.find_last_of(u'/');
    const std::u16string_view name =
        slash == std::u16string_view::npos ? path : path.substr(slash + 1);
    if (name.size() > 1 && name[0] == u'.' && name != u"..") attributes |= faHidden;
    data.attributes = attributes;
    data.size = S_ISDIR(info.st_mode) ? 0 : static_cast<int64_t>(info.st_size);
    data.lastWriteUnixSeconds = static_cast<int64_t>(info.st_mtime);
    return true;
}

bool readEntryIdentity(std::u16string_view path, EntryIdentity& identity) {
    struct stat info {};
    if (stat(utf16ToUtf8(path).c_str(), &info) != 0) return false;
    identity.volume = static_cast<uint64_t>(info.st_dev);
    identity.index = static_cast<uint64_t>(info.st_ino);
    return true;
}

std::u16string shortNameOf(std::u16string_view path) {
    struct stat info {};
    if (lstat(utf16ToUtf8(path).c_str(), &info) != 0) return {};
    const size_t slash = path.find_last_of(u'/');
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

int64_t freeSpaceOf(std::u16string_view path) {
    struct statvfs info {};
    if (statvfs(utf16ToUtf8(path).c_str(), &info) != 0) return -1;
    // The blocks an ordinary user may still fill, not those kept for the administrator.
    const auto blocks = static_cast<unsigned long long>(info.f_bavail);
    const auto blockSize = static_cast<unsigned long long>(info.f_frsize);
    constexpr auto kMost = static_cast<unsigned long long>(std::numeric_limits<int64_t>::max());
    if (blockSize != 0 && blocks > kMost / blockSize) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(blocks * blockSize);
}

TAbDateTime localDateTimeFromUnix(int64_t seconds, int32_t milliseconds) {
    const auto time = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr) return {};
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
            local.tm_min,         local.tm_sec,     milliseconds};
}

std::u16string shortDateLongTimeText(const TAbDateTime& value) {
    std::tm moment{};
    moment.tm_year = value.Year - 1900;
    moment.tm_mon = value.Month - 1;
    moment.tm_mday = value.Day;
    moment.tm_hour = value.Hour;
    moment.tm_min = value.Minute;
    moment.tm_sec = value.Second;
    moment.tm_isdst = -1;
    char text[128];
    const size_t length = std::strftime(text, sizeof text, "%x %X", &moment);
    return utf8ToUtf16(std::string_view(text, length));
}

}  // namespace platform

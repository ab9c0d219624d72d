// What tests check of a file on disk beyond its bytes: its time, whether it may be written, and
// a file made unreadable on purpose.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>

namespace testsupport {

// A file's last write time in seconds since 1970-01-01 UTC.
inline int64_t modifiedUnixSeconds(const std::filesystem::path& path) {
    const auto system = std::chrono::file_clock::to_sys(std::filesystem::last_write_time(path));
    return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

// The calendar of a moment in local time.
inline std::tm localCalendar(std::time_t when) {
    std::tm calendar{};
#ifdef _WIN32
    localtime_s(&calendar, &when);
#else
    localtime_r(&when, &calendar);
#endif
    return calendar;
}

// Whether anybody may write the file (on Windows: it is not read-only).
inline bool isWritable(const std::filesystem::path& path) {
    using std::filesystem::perms;
    const perms write = perms::owner_write | perms::group_write | perms::others_write;
    return (std::filesystem::status(path).permissions() & write) != perms::none;
}

// Takes every permission from the file, leaving its folder open to all (for the tests of
// files that cannot be opened).
inline void makeUnreadable(const std::filesystem::path& file, const std::filesystem::path& folder) {
    using std::filesystem::perms;
    std::filesystem::permissions(file, perms::none);
    std::filesystem::permissions(folder, perms::owner_all | perms::group_read | perms::group_exec |
                                             perms::others_read | perms::others_exec);
}

}  // namespace testsupport

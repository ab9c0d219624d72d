/*
 * Converts between TAbDateTime and the packed DOS date and time words, checking each day against
 * its month's length with Gregorian leap years, and reads the local clock.
 */
#include "archive/core/ab_date_time.h"

#include <chrono>

#include "archive/core/ab_platform.h"
#include "util/errors.h"

bool isLeapYear(int32_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Returns 0 for a month outside 1 to 12, so a DOS date with month bits 0, 13, 14 or 15 fails the
// day check for any day.
int32_t daysInMonth(int32_t year, int32_t month) {
    static constexpr int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

TAbDateTime DosDateTimeToDateTime(uint16_t Date, uint16_t Time) {
    TAbDateTime value;
    value.Year = 1980 + (Date >> 9);
    value.Month = (Date >> 5) & 15;
    value.Day = Date & 31;
    if (value.Day < 1 || value.Day > daysInMonth(value.Year, value.Month)) {
        throw EDateEncodeError();
    }
    value.Hour = Time >> 11;
    value.Minute = (Time >> 5) & 63;
    // Seconds are stored halved: field values 0 to 29 give 0 to 58, while 30 and 31 give 60 and 62
    // and raise ETimeEncodeError.
    value.Second = (Time & 31) * 2;
    if (value.Hour > 23 || value.Minute > 59 || value.Second > 59) throw ETimeEncodeError();
    return value;
}

uint32_t DateTimeToDosDateTime(const TAbDateTime& Value) {
    // 2107 is 1980 plus 127, the largest value the 7 year bits hold.
    if (Value.Year < 1980 || Value.Year > 2107) return 0;
    const uint32_t date =
        static_cast<uint32_t>((Value.Year - 1980) << 9 | Value.Month << 5 | Value.Day);
    const uint32_t time =
        static_cast<uint32_t>(Value.Hour << 11 | Value.Minute << 5 | Value.Second / 2);
    return (date << 16 | time) & 0xFFFFFFFFu;
}

TAbDateTime localNow() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
    // The millisecond count since the epoch is split into whole seconds and the remaining 0 to 999
    // milliseconds.
    return platform::localDateTimeFromUnix(ms / 1000, static_cast<int32_t>(ms % 1000));
}

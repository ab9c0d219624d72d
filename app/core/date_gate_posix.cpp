#include <ctime>

#include "app/core/date_gate.h"

TCalendarMonth LocalMonth(std::chrono::system_clock::time_point when) {
    // The zone as it is now (TZ may have changed since the program started).
    tzset();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    if (!localtime_r(&seconds, &local)) return {};
    return {local.tm_year + 1900, local.tm_mon + 1};
}

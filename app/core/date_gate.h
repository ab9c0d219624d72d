// Whether the gallery link is offered: from September 2020 on, by the local calendar.
#pragma once

#include <chrono>

struct TCalendarMonth {
    int Year = 0;
    int Month = 0;  // 1 for January
};

// The month of the local calendar (the system's time zone, not UTC) at `when`.
TCalendarMonth LocalMonth(std::chrono::system_clock::time_point when);

// Shown once the year and month, read as one number (202009 for September 2020), pass 202008.
bool GalleryLinkVisible(TCalendarMonth month);
bool GalleryLinkVisible(std::chrono::system_clock::time_point now);

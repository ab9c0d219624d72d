#include "app/core/date_gate.h"

bool GalleryLinkVisible(TCalendarMonth month) {
    const int yearMonth = month.Year * 100 + month.Month;
    return yearMonth > 202008;
}

bool GalleryLinkVisible(std::chrono::system_clock::time_point now) {
    return GalleryLinkVisible(LocalMonth(now));
}

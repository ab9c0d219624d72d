// The gallery link's date gate: shown from September 2020 on, by the local calendar's month.
#include "app/core/date_gate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

struct MonthCase {
    const char* label;
    TCalendarMonth month;
    bool shown;
};

class GalleryMonthTest : public ::testing::TestWithParam<MonthCase> {};

TEST_P(GalleryMonthTest, ShownFromSeptember2020On) {
    EXPECT_EQ(GalleryLinkVisible(GetParam().month), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Months, GalleryMonthTest,
                         ::testing::Values(MonthCase{"August2020", {2020, 8}, false},
                                           MonthCase{"September2020", {2020, 9}, true},
                                           MonthCase{"December2019", {2019, 12}, false},
                                           MonthCase{"January2021", {2021, 1}, true},
                                           MonthCase{"June2031", {2031, 6}, true},
                                           MonthCase{"Year1999", {1999, 12}, false}),
                         [](const auto& info) { return std::string(info.param.label); });

// Sets the time-zone variable for the life of the object.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) FOld = old;
        set(zone);
    }
    ~ScopedTimeZone() { set(FOld ? FOld->c_str() : nullptr); }

private:
    static void set(const char* zone) {
#ifdef _WIN32
        _putenv_s("TZ", zone ? zone : "");
#else
        if (zone) {
            setenv("TZ", zone, 1);
        } else {
            unsetenv("TZ");
        }
#endif
    }
    std::optional<std::string> FOld;
};

std::chrono::system_clock::time_point utc(int year, int month, int day, int hour, int minute) {
    // Days since 1970-01-01 of a proleptic Gregorian date.
    const int y = year - (month <= 2);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yearOfEra = y - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const long long days = era * 146097LL + dayOfEra - 719468;
    return std::chrono::system_clock::time_point(
        std::chrono::seconds(days * 86400 + hour * 3600 + minute * 60));
}

struct ZoneCase {
    const char* label;
    const char* zone;  // "PLM-2": two hours ahead of UTC; "PLM+4": four behind
    std::chrono::system_clock::time_point when;
    TCalendarMonth local;
    bool shown;
};

class LocalCalendarTest : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(LocalCalendarTest, ReadsTheLocalMonthNotUtc) {
    const ZoneCase& c = GetParam();
    ScopedTimeZone zone(c.zone);
    const TCalendarMonth month = LocalMonth(c.when);
    EXPECT_EQ(month.Year, c.local.Year);
    EXPECT_EQ(month.Month, c.local.Month);
    EXPECT_EQ(GalleryLinkVisible(c.when), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Zones, LocalCalendarTest,
    ::testing::Values(
        ZoneCase{
            "StillAugustInUtcSeptemberLocally", "PLM-2", utc(2020, 8, 31, 22, 30), {2020, 9}, true},
        ZoneCase{
            "SeptemberInUtcStillAugustLocally", "PLM+4", utc(2020, 9, 1, 2, 0), {2020, 8}, false}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace

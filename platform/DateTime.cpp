/*
 * Turns the system clock or a Unix time into a TDateTime through the C library's broken-down
 * std::tm, and formats it as fixed-width text. Now reads local time and keeps the milliseconds.
 * FromUnixTime reads UTC with zero milliseconds. Both pass their std::tm through FromTm.
 */
#include "platform/DateTime.h"

#include <chrono>
#include <cstdio>

namespace folianth {

namespace {
// Undoes std::tm's offsets: tm_year counts from 1900 and tm_mon from zero, so tm_mon 0 gives Month
// 1.
TDateTime FromTm(const std::tm& tm, int millisecond) {
    TDateTime t;
    t.Year = tm.tm_year + 1900;
    t.Month = tm.tm_mon + 1;
    t.Day = tm.tm_mday;
    t.Hour = tm.tm_hour;
    t.Minute = tm.tm_min;
    t.Second = tm.tm_sec;
    t.Millisecond = millisecond;
    t.DayOfWeek = tm.tm_wday;
    return t;
}
} // namespace

TDateTime TDateTime::Now() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(now);
    // The milliseconds within the second, taken from the same clock reading as `secs`: a count
    // ending in 123 gives 123.
    const int ms = int(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm tm{};
    localtime_r(&secs, &tm);
    return FromTm(tm, ms);
}

TDateTime TDateTime::FromUnixTime(std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    return FromTm(tm, 0);
}

std::string TDateTime::Compact() const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", Year, Month, Day, Hour, Minute,
                  Second);
    return buf;
}

std::string TDateTime::LongText() const {
    // The % 7 keeps any non-negative DayOfWeek inside the seven names.
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s %02d-%02d-%04d %02d:%02d:%02d.%03d", days[DayOfWeek % 7],
                  Day, Month, Year, Hour, Minute, Second, Millisecond);
    return buf;
}

} // namespace folianth

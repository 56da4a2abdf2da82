#pragma once
// A calendar time as the document needs it: broken-down fields with milliseconds.

#include <ctime>
#include <string>

namespace folianth {

struct TDateTime {
    int Year = 1899, Month = 12, Day = 30;
    int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
    int DayOfWeek = 6; // 0 = Sunday

    static TDateTime Now();                       // local time
    static TDateTime FromUnixTime(std::time_t t); // UTC, as reproducible builds expect

    // "yyyymmddhhnnss"
    std::string Compact() const;
    // "ddd dd-mm-yyyy hh:nn:ss.zzz" with English day abbreviations, stable in every locale.
    std::string LongText() const;
};

} // namespace folianth

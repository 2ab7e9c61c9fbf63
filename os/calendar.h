#pragma once
// The calendar: a moment as the date and the time of day that a file's
// stamp holds.

#include <cstdint>

namespace os {

struct CalendarTime {
    int year = 1970;
    int month = 1;  // 1 to 12
    int day = 1;    // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The time now in the system's local time zone, as a file's stamp shows it
// to the user; false when the system cannot say.
bool localTimeNow(CalendarTime& time);

// `seconds` since 1970-01-01 00:00:00 UTC, in UTC: the same date everywhere.
CalendarTime utcTimeOf(std::int64_t seconds);

}  // namespace os

/*
 * Turns the system clock's present reading into local date and time fields, leaving `time`
 * untouched when the conversion fails.
 */
#include "os/calendar.h"

#include <ctime>

namespace os {

bool localTimeNow(CalendarTime& time) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) return false;
    // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    time = CalendarTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                        local.tm_hour,        local.tm_min,     local.tm_sec};
    return true;
}

}  // namespace os

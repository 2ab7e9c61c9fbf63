/*
 * Takes the local date and time from GetLocalTime, which reports no failure, hence always true.
 */
#include "os/calendar.h"

#include "os/windows/wide.h"

namespace os {

bool localTimeNow(CalendarTime& time) {
    SYSTEMTIME local{};
    GetLocalTime(&local);
    time = CalendarTime{local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond};
    return true;
}

}  // namespace os

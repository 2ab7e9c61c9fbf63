// UTC needs no time zone: the same arithmetic on every platform. The local
// time is the platform's (posix/, windows/).
#include <chrono>

#include "os/calendar.h"

namespace os {

CalendarTime utcTimeOf(std::int64_t seconds) {
    using namespace std::chrono;
    const sys_seconds moment{std::chrono::seconds{seconds}};
    const sys_days day = floor<days>(moment);
    const year_month_day date{day};
    const hh_mm_ss<std::chrono::seconds> time{moment - day};
    return CalendarTime{int(date.year()),           int(unsigned(date.month())), int(unsigned(date.day())),
                        int(time.hours().count()), int(time.minutes().count()), int(time.seconds().count())};
}

}  // namespace os

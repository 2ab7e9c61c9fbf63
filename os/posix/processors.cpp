/*
 * Counts the processors this process may run on by its affinity mask, else those online, and never
 * answers below 1.
 */
#include "os/processors.h"

#include <sched.h>
#include <unistd.h>

namespace os {

int processorsAvailable() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        const int count = CPU_COUNT(&allowed);
        if (count > 0) return count;
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? int(online) : 1;
}

}  // namespace os

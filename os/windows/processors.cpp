#include "os/processors.h"

#include <windows.h>

namespace os {

// The processors of the process's affinity mask (within its group).
int processorsAvailable() {
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        int count = 0;
        for (; process != 0; process &= process - 1) ++count;
        return count;
    }
    return 1;
}

}  // namespace os

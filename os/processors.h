#pragma once
// How many processors this program may run on: the ones its affinity allows
// (`taskset -c 0-3` gives four on a machine of fifteen), not all the
// machine has.

namespace os {

// At least 1.
int processorsAvailable();

}  // namespace os

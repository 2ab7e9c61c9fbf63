#pragma once
// The POSIX wait under os::waitWithWake, for the terminal device, which
// looks at poll(2)'s own answers (a hang-up, a descriptor gone).

#include <poll.h>

namespace os {

// poll(2) over `fds` (at most 3) and the wake pipe, which is emptied when it
// was written. Returns how many of `fds` have events: 0 when the call timed
// out, was interrupted or only woken; -1 with errno on failure.
int pollWithWake(struct pollfd* fds, unsigned count, int timeoutMs);

}  // namespace os

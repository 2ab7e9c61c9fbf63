/*
 * Lets a signal handler cut a poll short by way of a pipe. openWake makes the pipe, wake puts a
 * byte in it, and pollWithWake watches the read end beside the caller's descriptors and drains it;
 * waitReady narrows that to the answer for one descriptor. Both ends are shared globals, -1 while
 * no pipe exists: wake then does nothing and polls run without it.
 */
#include "os/stop.h"
#include "os/posix/poll_with_wake.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace os {
namespace {

// A handler reads these whole; the program sets them before and after the
// pipe's ends exist.
volatile sig_atomic_t gWakeRead = -1;
volatile sig_atomic_t gWakeWrite = -1;

}  // namespace

void openWake() {
    if (gWakeRead >= 0) return;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    gWakeWrite = ends[1];
    gWakeRead = ends[0];
}

void closeWake() {
    const int ends[2] = {gWakeRead, gWakeWrite};
    gWakeRead = -1;
    gWakeWrite = -1;
    // Closed only after both globals are -1, so a handler running now cannot write to a number
    // already closed.
    for (int end : ends) {
        if (end >= 0) ::close(end);
    }
}

void wake() {
    const int saved = errno;
    const char byte = 0;
    // A full pipe already wakes whoever waits.
    const int end = gWakeWrite;
    if (end >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(end, &byte, 1);
    }
    errno = saved;
}

int pollWithWake(struct pollfd* fds, unsigned count, int timeoutMs) {
    struct pollfd all[4];
    if (count > 3) {
        errno = EINVAL;
        return -1;
    }
    for (unsigned i = 0; i < count; ++i) all[i] = fds[i];
    const int wakeEnd = gWakeRead;
    all[count] = {wakeEnd, POLLIN, 0};
    const int ready = ::poll(all, count + (wakeEnd >= 0 ? 1 : 0), timeoutMs);
    if (ready < 0) return errno == EINTR ? 0 : -1;
    int found = 0;
    for (unsigned i = 0; i < count; ++i) {
        fds[i].revents = all[i].revents;
        if (all[i].revents != 0) ++found;
    }
    if (wakeEnd >= 0 && all[count].revents != 0) {
        char drain[64];
        // The read end does not block, so the loop stops once the pipe is empty.
        while (::read(wakeEnd, drain, sizeof drain) > 0) {
        }
    }
    return found;
}

bool waitReady(int fd, short events, int alsoReadable, int timeoutMs) {
    struct pollfd fds[2];
    unsigned count = 0;
    const short polled = short(((events & kReadable) ? POLLIN : 0) | ((events & kWritable) ? POLLOUT : 0));
    if (fd >= 0) fds[count++] = {fd, polled, 0};
    if (alsoReadable >= 0) fds[count++] = {alsoReadable, POLLIN, 0};
    pollWithWake(fds, count, timeoutMs);
    // A hang-up or error counts as ready too, since poll reports those unasked; input on
    // `alsoReadable` alone ends the wait but gives false.
    return fd >= 0 && fds[0].revents != 0;
}

}  // namespace os

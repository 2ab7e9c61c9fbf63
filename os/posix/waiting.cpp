/*
 * Each write follows a wait and takes at most PIPE_BUF bytes: with 4096, a text of 10000 goes as
 * 4096, 4096 and 1808.
 */
#include "os/waiting.h"

#include <cerrno>
#include <climits>
#include <unistd.h>

namespace os {

int writeWaiting(int fd, const char* data, std::size_t size, Waiting& waiting) {
    std::size_t done = 0;
    while (done < size) {
        const bool ready = done == 0 ? waiting.until(fd, kWritable) : waiting.finish(fd, kWritable);
        if (!ready) return EAGAIN;
        const std::size_t left = size - done;
        const ssize_t n = ::write(fd, data + done, left < PIPE_BUF ? left : PIPE_BUF);
        if (n > 0) {
            done += std::size_t(n);
            continue;
        }
        // Nothing was taken, so the same piece waits again, through until() while done is 0.
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return n == 0 ? ENOSPC : errno;
    }
    return 0;
}

}  // namespace os

#include "os/write_all.h"

#include <cerrno>
#include <unistd.h>

namespace os {

int writeAll(int fd, const char* data, std::size_t size, std::size_t* written) {
    std::size_t done = 0;
    int error = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n > 0) {
            // A pipe or a terminal may take part of it; the rest follows.
            done += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        error = n == 0 ? ENOSPC : errno;
        break;
    }
    if (written != nullptr) *written = done;
    return error;
}

}  // namespace os

/*
 * Lends writeAllWith a step built on write(2), which may take only part of the data and says how
 * much.
 */
#include "os/write_all.h"

#include <cerrno>
#include <unistd.h>

namespace os {
namespace {

int writeToDescriptor(void* target, const char* data, std::size_t size, std::size_t& taken) {
    const int fd = *static_cast<const int*>(target);
    for (;;) {
        const ssize_t n = ::write(fd, data, size);
        if (n >= 0) {
            taken = std::size_t(n);
            return 0;
        }
        // EINTR means nothing was written, so the same bytes are tried again.
        if (errno != EINTR) return errno;
    }
}

}  // namespace

int writeAll(int fd, const char* data, std::size_t size, std::size_t* written) {
    return writeAllWith(writeToDescriptor, &fd, data, size, written);
}

}  // namespace os

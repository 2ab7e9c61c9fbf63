#include "os/waiting.h"

#include <cerrno>
#include <climits>
#include <unistd.h>

#include "os/system_errors.h"
#include "os/write_all.h"

namespace os {
namespace {

// A pipe written between waits: the descriptor, the wait, and whether a
// piece has gone out yet (a stop falls only before the first).
struct WaitedPipe {
    int fd;
    Waiting& waiting;
    bool started = false;
};

// One piece of at most PIPE_BUF bytes once the pipe has room for it. A
// descriptor that polled writable and still would block (a socket whose
// room went to another writer) is waited for again.
int writePiece(void* target, const char* data, std::size_t size, std::size_t& taken) {
    WaitedPipe& pipe = *static_cast<WaitedPipe*>(target);
    for (;;) {
        const bool ready = pipe.started ? pipe.waiting.finish(pipe.fd, kWritable) : pipe.waiting.until(pipe.fd, kWritable);
        if (!ready) return kErrorWouldWait;
        const ssize_t n = ::write(pipe.fd, data, size < PIPE_BUF ? size : PIPE_BUF);
        if (n >= 0) {
            pipe.started = true;
            taken = std::size_t(n);
            return 0;
        }
        if (errno != EINTR && errno != EAGAIN) return errno;
    }
}

}  // namespace

int writeWaiting(int fd, const char* data, std::size_t size, Waiting& waiting) {
    WaitedPipe pipe{fd, waiting};
    return writeAllWith(writePiece, &pipe, data, size);
}

}  // namespace os

#include "os/waiting.h"

#include "os/system_errors.h"
#include "os/windows/wide.h"
#include "os/write_all.h"

namespace os {

// A pipe on Windows cannot say beforehand how much it takes: WriteFile may
// block on a stalled reader. The pieces still go one by one after a wait,
// so that a stop noted meanwhile falls between them.

namespace {

// A pipe written between waits: the descriptor, the wait, and whether a
// piece has gone out yet (a stop falls only before the first).
struct WaitedPipe {
    int fd;
    Waiting& waiting;
    bool started = false;
};

// One piece of at most a pipe's usual buffer, after a wait.
int writePiece(void* target, const char* data, std::size_t size, std::size_t& taken) {
    constexpr std::size_t kPiece = 4096;
    WaitedPipe& pipe = *static_cast<WaitedPipe*>(target);
    const bool ready = pipe.started ? pipe.waiting.finish(pipe.fd, kWritable) : pipe.waiting.until(pipe.fd, kWritable);
    if (!ready) return kErrorWouldWait;
    int fd = pipe.fd;
    const int error = windows::writeToHandle(&fd, data, size < kPiece ? size : kPiece, taken);
    if (error == 0) pipe.started = true;
    return error;
}

}  // namespace

int writeWaiting(int fd, const char* data, std::size_t size, Waiting& waiting) {
    WaitedPipe pipe{fd, waiting};
    return writeAllWith(writePiece, &pipe, data, size);
}

}  // namespace os

#include "os/waiting.h"

#include "os/system_errors.h"
#include "os/write_all.h"

namespace os {

// A pipe on Windows cannot say beforehand how much it takes: WriteFile may
// block on a stalled reader. The pieces still go one by one after a wait,
// so that a stop noted meanwhile falls between them.
int writeWaiting(int fd, const char* data, std::size_t size, Waiting& waiting) {
    constexpr std::size_t kPiece = 4096;  // a pipe's usual buffer
    std::size_t done = 0;
    while (done < size) {
        const bool ready = done == 0 ? waiting.until(fd, kWritable) : waiting.finish(fd, kWritable);
        if (!ready) return kErrorWouldWait;
        const std::size_t piece = size - done < kPiece ? size - done : kPiece;
        if (const int error = writeAll(fd, data + done, piece); error != 0) return error;
        done += piece;
    }
    return 0;
}

}  // namespace os

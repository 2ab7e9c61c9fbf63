/*
 * Writes a buffer through the descriptor's Windows handle, repeating until all is out or a write
 * fails.
 */
#include "os/write_all.h"

#include "os/system_errors.h"
#include "os/windows/wide.h"

namespace os {

int writeAll(int fd, const char* data, std::size_t size, std::size_t* written) {
    const HANDLE handle = windows::handleOf(fd);
    std::size_t done = 0;
    int error = 0;
    while (done < size) {
        const std::size_t left = size - done;
        DWORD n = 0;
        // WriteFile takes a 32-bit count, so a larger buffer goes out in pieces of at most 1 GiB.
        if (!WriteFile(handle, data + done, left > 0x40000000 ? 0x40000000 : DWORD(left), &n, nullptr)) {
            error = int(GetLastError());
            break;
        }
        if (n == 0) {
            error = kErrorNoSpace;
            break;
        }
        done += n;
    }
    if (written != nullptr) *written = done;
    return error;
}

}  // namespace os

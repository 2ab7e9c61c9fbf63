// The write loop shared by both platforms; each gives writeAll its own
// single write (posix/, windows/).
#include "os/write_all.h"

#include "os/system_errors.h"

namespace os {

int writeAllWith(WriteOnce writeOnce, void* target, const char* data, std::size_t size, std::size_t* written) {
    std::size_t done = 0;
    int error = 0;
    while (done < size) {
        std::size_t taken = 0;
        error = writeOnce(target, data + done, size - done, taken);
        if (error != 0) break;
        if (taken == 0) {
            error = kErrorNoSpace;
            break;
        }
        // A pipe or a terminal may take part of it; the rest follows.
        done += taken;
    }
    if (written != nullptr) *written = done;
    return error;
}

}  // namespace os

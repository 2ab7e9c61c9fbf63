#include "os/program_file.h"

#include <cerrno>
#include <climits>
#include <unistd.h>

namespace os {

std::string programFile() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    // A path that filled the buffer may have been cut.
    if (length > 0 && std::size_t(length) < sizeof path) return std::string(path, std::size_t(length));
    return {};
}

std::string startedAs() { return program_invocation_name; }

}  // namespace os

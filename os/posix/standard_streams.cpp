#include "os/standard_streams.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "os/posix/inherited_descriptors.h"
#include "os/write_all.h"

namespace os {

void openMissingStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is taken, which is this one: the lower ones
        // are open by now.
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            ::close(opened);
        }
    }
    noteInheritedDescriptors();
}

int terminalColumns(int fd) {
    winsize size{};
    return ioctl(fd, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

int writeUserText(int fd, std::string_view text) { return writeAll(fd, text.data(), text.size()); }

void writeStandardError(std::string_view text) { writeUserText(STDERR_FILENO, text); }

}  // namespace os

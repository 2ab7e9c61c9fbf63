#include "os/standard_streams.h"

#include <fcntl.h>

#include "os/windows/wide.h"
#include "os/write_all.h"

namespace os {

void openMissingStandardStreams() {
    for (int fd = kStandardInput; fd <= kStandardError; ++fd) {
        // A program started without a stream has no handle for it (-2 when
        // the C library found none at all).
        if (_get_osfhandle(fd) < 0) {
            const int opened = _open("NUL", fd == kStandardInput ? _O_RDONLY : _O_WRONLY);
            if (opened >= 0 && opened != fd) {
                _dup2(opened, fd);
                _close(opened);
            }
        }
        _setmode(fd, _O_BINARY);
    }
}

int terminalColumns(int fd) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(windows::handleOf(fd), &info)) return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

void writeStandardError(std::string_view text) { writeAll(kStandardError, text.data(), text.size()); }

}  // namespace os

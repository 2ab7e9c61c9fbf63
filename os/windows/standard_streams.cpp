#include "os/standard_streams.h"

#include <algorithm>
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

int writeUserText(int fd, std::string_view text) {
    const HANDLE handle = windows::handleOf(fd);
    DWORD mode = 0;
    if (GetFileType(handle) != FILE_TYPE_CHAR || !GetConsoleMode(handle, &mode))
        return writeAll(fd, text.data(), text.size());
    // A console shows characters: given bytes, it would read them in its
    // code page (437 or 866 or 1251), where UTF-8's Cyrillic is mojibake.
    const std::wstring wide = windows::wide(text);
    std::size_t done = 0;
    while (done < wide.size()) {
        DWORD written = 0;
        const DWORD part = DWORD(std::min<std::size_t>(wide.size() - done, 16384));
        if (!WriteConsoleW(handle, wide.data() + done, part, &written, nullptr)) return int(GetLastError());
        if (written == 0) return int(ERROR_WRITE_FAULT);
        done += written;
    }
    return 0;
}

void writeStandardError(std::string_view text) { writeUserText(kStandardError, text); }

}  // namespace os

#include "os/descriptor.h"

#include "os/windows/wide.h"

namespace os {

// A console window: the one device whose mode can be asked for.
bool isTerminal(int fd) {
    DWORD mode = 0;
    const HANDLE handle = windows::handleOf(fd);
    return GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode);
}

}  // namespace os

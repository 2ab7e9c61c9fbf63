#include "os/write_all.h"

#include "os/windows/wide.h"

namespace os {

// One WriteFile to the handle of descriptor `*target`, of at most 1 GiB:
// its count is a DWORD.
int windows::writeToHandle(void* target, const char* data, std::size_t size, std::size_t& taken) {
    const HANDLE handle = handleOf(*static_cast<const int*>(target));
    DWORD n = 0;
    if (!WriteFile(handle, data, size > 0x40000000 ? 0x40000000 : DWORD(size), &n, nullptr)) return int(GetLastError());
    taken = n;
    return 0;
}

int writeAll(int fd, const char* data, std::size_t size, std::size_t* written) {
    return writeAllWith(windows::writeToHandle, &fd, data, size, written);
}

}  // namespace os

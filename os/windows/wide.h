#pragma once
// Between the programs' UTF-8 and the UTF-16 that Windows takes and gives,
// and from a descriptor to its handle.

#include <windows.h>

#include <cstddef>
#include <io.h>
#include <string>
#include <string_view>

namespace os::windows {

// A name's bytes as UTF-16. Bytes that are no UTF-8 become U+FFFD, as
// Windows itself turns them: such a name cannot be typed there.
std::wstring wide(std::string_view text);
std::string utf8(std::wstring_view text);

// The single write under os::writeAll (os/write_all.h's WriteOnce): one
// WriteFile to the handle of the descriptor `target` points to.
int writeToHandle(void* target, const char* data, std::size_t size, std::size_t& taken);

inline HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

}  // namespace os::windows

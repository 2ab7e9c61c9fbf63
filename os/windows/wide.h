#pragma once
// Between the programs' UTF-8 and the UTF-16 that Windows takes and gives,
// and from a descriptor to its handle.

#include <windows.h>

#include <io.h>
#include <string>
#include <string_view>

namespace os::windows {

// A name's bytes as UTF-16. Bytes that are no UTF-8 become U+FFFD, as
// Windows itself turns them: such a name cannot be typed there.
std::wstring wide(std::string_view text);
std::string utf8(std::wstring_view text);

inline HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

}  // namespace os::windows

#pragma once
// Writing a whole buffer to a descriptor, the one loop every writer of the
// programs shares. Safe inside a signal handler: only write(2) is called.

#include <cstddef>

namespace os {

// Writes all `size` bytes, carrying on after partial writes and interrupted
// calls. Returns 0 when everything went out, else the system's error of the
// write that failed, or kErrorNoSpace for a write that took nothing without
// an error.
// `written`, when given, receives how many bytes went out.
int writeAll(int fd, const char* data, std::size_t size, std::size_t* written = nullptr);

}  // namespace os

#pragma once
// Writing a whole buffer, the one loop every writer of the programs shares:
// to a descriptor, at an offset of a file, or to a pipe between waits. Each
// platform gives the single call of its system that the loop repeats; the
// loop itself, with its rule for a write that takes nothing, is the same
// everywhere. Safe inside a signal handler: only the system's write is called.

#include <cstddef>
#include <cstdint>

namespace os {

// One call of the system's write to `target` (whatever the caller's
// function knows it as): `taken` is set to how many of the `size` bytes it
// took and 0 returned, or the system's error is returned. A call interrupted
// before it took anything is the function's own to try again.
using WriteOnce = int (*)(void* target, const char* data, std::size_t size, std::size_t& taken);

// Calls `writeOnce` until all `size` bytes are taken, carrying on after
// partial writes. Returns 0 when everything went out, the error of the call
// that failed, or kErrorNoSpace for a call that took nothing without an error
// (a full medium that says so this way; trying again would loop for ever).
// `written`, when given, receives how many bytes went out.
int writeAllWith(WriteOnce writeOnce, void* target, const char* data, std::size_t size,
                 std::size_t* written = nullptr);

// writeAllWith over the system's write to descriptor `fd`.
int writeAll(int fd, const char* data, std::size_t size, std::size_t* written = nullptr);

}  // namespace os

#pragma once
// A library of the system loaded while the program runs, for a feature that
// only some runs use, so that the others pay nothing for it.

#include <string>

namespace os {

// The library by its file name (a soname on POSIX); null, with `reason`
// set, when it cannot be loaded. It stays loaded until the program ends.
void* openSharedLibrary(const char* name, std::string& reason);

// The address of `symbol` in a library opened above; null when it has none.
void* sharedLibrarySymbol(void* library, const char* symbol);

}  // namespace os

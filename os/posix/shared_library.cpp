/*
 * Loads libraries while the program runs and finds their symbols.
 */
#include "os/shared_library.h"

#include <dlfcn.h>

namespace os {

void* openSharedLibrary(const char* name, std::string& reason) {
    // RTLD_NOW makes an unresolved function fail here, not at its first call.
    void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        reason = why != nullptr ? why : name;
    }
    return library;
}

void* sharedLibrarySymbol(void* library, const char* symbol) { return dlsym(library, symbol); }

}  // namespace os

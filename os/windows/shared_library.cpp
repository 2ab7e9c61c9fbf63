/*
 * Loads a library by its UTF-8 name and looks up symbols in it; null means failure, and only a
 * failed load fills in a reason.
 */
#include "os/shared_library.h"

#include "os/system_errors.h"
#include "os/windows/wide.h"

namespace os {

void* openSharedLibrary(const char* name, std::string& reason) {
    HMODULE library = LoadLibraryW(windows::wide(name).c_str());
    if (library == nullptr) reason = std::string(name) + ": " + systemErrorText(int(GetLastError()));
    return reinterpret_cast<void*>(library);
}

void* sharedLibrarySymbol(void* library, const char* symbol) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), symbol));
}

}  // namespace os

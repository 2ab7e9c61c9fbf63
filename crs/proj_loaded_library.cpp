// PROJ reached through the system's library, loaded when a system is first
// named, not when the program starts: with its own dependencies it is some
// forty libraries, which would cost every run, the dialogue's and the
// default list's included, about 10 ms of loading and 9 MiB of memory for
// nothing. Its data is wherever the system's PROJ looks for it.

#include "crs/proj_functions.h"
#include "os/shared_library.h"

namespace crs {

const char* const kProjDataSource = "Debian's proj-data";

namespace {

template <typename Function>
bool find(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(os::sharedLibrarySymbol(library, name));
    return function != nullptr;
}

}  // namespace

const ProjFunctions* projFunctions(std::string& reason) {
    static ProjFunctions proj{};
    static std::string failure;
    static const bool loaded = [] {
        std::string why;
        void* library = os::openSharedLibrary(CRS_PROJ_LIBRARY, why);
        if (library == nullptr) {
            failure = "PROJ's library cannot be loaded: " + why;
            return false;
        }
        const char* missing = nullptr;
#define CRS_PROJ_FIND(function) \
    if (missing == nullptr && !find(library, #function, proj.function)) missing = #function;
        CRS_PROJ_FUNCTIONS(CRS_PROJ_FIND)
#undef CRS_PROJ_FIND
        if (missing != nullptr)
            failure = std::string("PROJ's library lacks the function ") + missing + ": " + CRS_PROJ_LIBRARY;
        return missing == nullptr;
    }();
    if (!loaded) reason = failure;
    return loaded ? &proj : nullptr;
}

}  // namespace crs

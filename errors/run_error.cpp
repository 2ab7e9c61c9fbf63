#include "errors/run_error.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>

namespace errors {

// The report itself (code and site) is made by whoever catches it.
const char* RunError::what() const noexcept { return "the run failed"; }

int systemErrorCode(int errnoValue, const char* path) {
    switch (errnoValue) {
    case ENOENT: {
        // "Not found" on its own is a file missing from a directory that is
        // there; when the directory itself is missing it is a path not found.
        if (path == nullptr) return kFileNotFound;
        std::string name(path);
        const auto slash = name.find_last_of('/');
        if (slash == std::string::npos) return kFileNotFound;
        const std::string dir = slash == 0 ? std::string("/") : name.substr(0, slash);
        struct stat st{};
        if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return kFileNotFound;
        return kPathNotFound;
    }
    case ENOTDIR:
        return kPathNotFound;
    case EMFILE:
    case ENFILE:
        return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
        return kAccessDenied;
    default:
        return errnoValue;
    }
}

}  // namespace errors

#include "convert/run_error.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>

namespace convert {

int systemErrorCode(int errnoValue, const char* path) {
    switch (errnoValue) {
    case ENOENT: {
        // "Not found" on its own is a file missing from a directory that is
        // there; when the directory itself is missing it is a path not found.
        if (path == nullptr) return 2;
        std::string name(path);
        const auto slash = name.find_last_of('/');
        if (slash == std::string::npos) return 2;
        const std::string dir = slash == 0 ? std::string("/") : name.substr(0, slash);
        struct stat st{};
        if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 2;
        return 3;
    }
    case ENOTDIR:
        return 3;
    case EMFILE:
    case ENFILE:
        return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
        return 5;
    default:
        return errnoValue;
    }
}

}  // namespace convert

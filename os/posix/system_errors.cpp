/*
 * Translates errno values into the program's file error codes and back, and gives some errno
 * values names of their own. The two directions are not exact inverses: ENOTDIR becomes 3, which
 * goes back as ENOENT. Numbers without a case pass through unchanged both ways.
 */
#include "os/system_errors.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace os {

const int kErrorNotFound = ENOENT;
const int kErrorIsDirectory = EISDIR;
const int kErrorExists = EEXIST;
const int kErrorWouldWait = EAGAIN;
const int kErrorNoReader = ENXIO;
const int kErrorNoSpace = ENOSPC;
const int kErrorCannotSeek = ESPIPE;
const int kErrorTooLarge = EFBIG;
const int kErrorInputOutput = EIO;
const int kErrorNoMemory = ENOMEM;
const int kErrorUnsupported = ENOTSUP;

// A used-up quota and the file size limit count as no room, just as a full disk does.
bool isNoRoom(int systemError) { return systemError == ENOSPC || systemError == EFBIG || systemError == EDQUOT; }

int fileErrorCode(int systemError, const char* path) {
    switch (systemError) {
    case ENOENT: {
        // "Not found" on its own is a file missing from a directory that is
        // there; when the directory itself is missing it is a path not found.
        if (path == nullptr) return 2;
        std::string name(path);
        const auto slash = name.find_last_of('/');
        if (slash == std::string::npos) return 2;
        // For "/a/b" the folder looked at is "/a", for "/b" it is "/"; the answer is 2 if that is
        // a directory, else 3.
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
        return systemError;
    }
}

int errorBehindCode(int code) {
    switch (code) {
    case 2:
    case 3: return ENOENT;
    case 4: return EMFILE;
    case 5: return EACCES;
    case 101: return ENOSPC;
    default: return code;
    }
}

std::string systemErrorText(int systemError) { return std::strerror(systemError); }

}  // namespace os

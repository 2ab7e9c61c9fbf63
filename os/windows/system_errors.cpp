#include "os/system_errors.h"

#include "os/windows/wide.h"

namespace os {

const int kErrorNotFound = ERROR_FILE_NOT_FOUND;
// Windows opens no directory as a file: it denies access.
const int kErrorIsDirectory = ERROR_ACCESS_DENIED;
const int kErrorExists = ERROR_FILE_EXISTS;
const int kErrorWouldWait = ERROR_TIMEOUT;
const int kErrorNoReader = ERROR_PIPE_BUSY;
const int kErrorNoSpace = ERROR_DISK_FULL;
const int kErrorCannotSeek = ERROR_SEEK_ON_DEVICE;
const int kErrorTooLarge = ERROR_FILE_TOO_LARGE;
const int kErrorInputOutput = ERROR_IO_DEVICE;
const int kErrorNoMemory = ERROR_NOT_ENOUGH_MEMORY;
const int kErrorUnsupported = ERROR_NOT_SUPPORTED;

bool isNoRoom(int systemError) {
    switch (systemError) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
    case 1295:  // ERROR_DISK_QUOTA_EXCEEDED, which these headers lack
        return true;
    default:
        return false;
    }
}

// The users' numbers are this system's own: 2 file not found, 3 path not
// found, 4 too many open files, 5 access denied, 32 a file that another
// program holds open without sharing it, 33 a part of it locked.
int fileErrorCode(int systemError, const char*) {
    switch (systemError) {
    case ERROR_DIRECTORY:        // a folder's name where a folder is needed is not one
    case ERROR_BAD_PATHNAME:
        return ERROR_PATH_NOT_FOUND;
    default:
        return systemError;
    }
}

int errorBehindCode(int code) { return code == 101 ? ERROR_DISK_FULL : code; }

std::string systemErrorText(int systemError) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        DWORD(systemError), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length > 0 ? std::wstring(text, length) : std::wstring();
    if (text != nullptr) LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ' ||
                                message.back() == L'.'))
        message.pop_back();
    if (message.empty()) return "Error " + std::to_string(systemError);
    return windows::utf8(message);
}

}  // namespace os

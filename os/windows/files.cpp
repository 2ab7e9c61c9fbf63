#include "os/files.h"

#include <fcntl.h>

#include <algorithm>

#include "os/system_errors.h"
#include "os/windows/files_of_windows.h"
#include "os/windows/wide.h"
#include "os/write_all.h"

namespace os {

const char* const kFolderSeparators = "\\/:";

std::string nameAsOpened(std::string_view name) {
    const std::size_t start = [&] {
        const std::size_t cut = name.find_last_of(kFolderSeparators);
        return cut == std::string_view::npos ? 0 : cut + 1;
    }();
    std::size_t end = name.size();
    while (end > start && (name[end - 1] == '.' || name[end - 1] == ' ')) --end;
    // "." and ".." are names of folders, not names with a dot to drop.
    const std::string_view last = name.substr(start);
    if (end == start || last == "." || last == "..") return std::string(name);
    return std::string(name.substr(0, end));
}

bool sameNameInFolder(std::string_view a, std::string_view b) {
    const std::wstring first = windows::wide(nameAsOpened(a)), second = windows::wide(nameAsOpened(b));
    // The file systems compare names by their letters' upper case, in no
    // language's own rules: CompareStringOrdinal with its case ignored.
    return CompareStringOrdinal(first.data(), int(first.size()), second.data(), int(second.size()), TRUE) ==
           CSTR_EQUAL;
}

namespace {

using windows::handleOf;
using windows::wide;

// Others may read and write a list while it is read, and rename or remove
// it: as on POSIX, an open file holds nobody back.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A descriptor for the handle, as the C library numbers them, so that the
// standard streams and the files are numbered alike.
int descriptorFor(HANDLE handle, int flags, int& fd) {
    fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd >= 0) return 0;
    CloseHandle(handle);
    return ERROR_TOO_MANY_OPEN_FILES;
}

int openHandle(const std::string& name, DWORD access, DWORD share, DWORD disposition, DWORD flags, HANDLE& handle) {
    handle = CreateFileW(wide(name).c_str(), access, share, nullptr, disposition, flags, nullptr);
    return handle == INVALID_HANDLE_VALUE ? int(GetLastError()) : 0;
}

int describe(HANDLE handle, FileFacts& facts) {
    facts = FileFacts{};
    switch (GetFileType(handle)) {
    case FILE_TYPE_CHAR: facts.kind = FileKind::CharacterDevice; return 0;
    case FILE_TYPE_PIPE: facts.kind = FileKind::Pipe; return 0;
    case FILE_TYPE_DISK: break;
    default:
        if (GetLastError() != NO_ERROR) return int(GetLastError());
        facts.kind = FileKind::Other;
        return 0;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) {
        // A file on a disk that will not say which it is (Wine gives a
        // standard stream redirected to a file no such information): a
        // regular file without an identity, so nothing is taken for it.
        facts.kind = FileKind::Regular;
        LARGE_INTEGER size{};
        if (GetFileSizeEx(handle, &size)) facts.size = std::uint64_t(size.QuadPart);
        return 0;
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        facts.kind = FileKind::Directory;
    else
        facts.kind = FileKind::Regular;
    facts.identified = true;
    facts.identity = FileIdentity{info.dwVolumeSerialNumber,
                                  std::uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
    facts.size = facts.kind == FileKind::Regular ? std::uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow : 0;
    return 0;
}

}  // namespace

int openForReading(const std::string& name, bool, int& fd) {
    HANDLE handle;
    if (const int error = openHandle(name, GENERIC_READ, kShareAll, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, handle))
        return error;
    return descriptorFor(handle, _O_RDONLY, fd);
}

int openForWriting(const std::string& name, bool, int& fd) {
    HANDLE handle;
    if (const int error =
            openHandle(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, handle))
        return error;
    return descriptorFor(handle, _O_WRONLY, fd);
}

int windows::createStagedFile(const std::string& name, int& fd) {
    HANDLE handle;
    if (const int error = openHandle(name, GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, CREATE_NEW,
                                     FILE_ATTRIBUTE_HIDDEN, handle))
        return error;
    // The deletion is asked for by the file's disposition rather than by
    // FILE_FLAG_DELETE_ON_CLOSE, which cannot be taken back: the file must
    // outlive its handle when it becomes the document.
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition)) {
        const int error = int(GetLastError());
        CloseHandle(handle);
        DeleteFileW(wide(name).c_str());
        return error;
    }
    return descriptorFor(handle, _O_WRONLY, fd);
}

int windows::keepStagedFile(int fd) {
    const HANDLE handle = handleOf(fd);
    FILE_BASIC_INFO basic{};  // times of 0 stay as they are
    basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic)) return int(GetLastError());
    FILE_DISPOSITION_INFO disposition{FALSE};
    if (!SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition))
        return int(GetLastError());
    return 0;
}

bool windows::serialQueue(HANDLE handle, DWORD& queued) {
    // Only a communications device answers ClearCommError (a console, a
    // printer or NUL does not). Its clearing of the line's error flags is
    // what lets the reads go on after a byte was garbled on the line.
    DWORD errors = 0;
    COMSTAT status{};
    if (GetFileType(handle) != FILE_TYPE_CHAR || !ClearCommError(handle, &errors, &status)) return false;
    queued = status.cbInQue;
    return true;
}

int readSome(int fd, char* buffer, std::size_t capacity, std::size_t& got) {
    const HANDLE handle = handleOf(fd);
    DWORD n = 0;
    DWORD most = capacity > 0x7fffffff ? 0x7fffffff : DWORD(capacity);
    // A serial line gives what its queue holds, at once; with nothing
    // queued (no wait came before), a read of one byte waits for the next.
    DWORD queued = 0;
    const bool serial = windows::serialQueue(handle, queued);
    if (serial) most = std::min(most, std::max<DWORD>(queued, 1));
    if (ReadFile(handle, buffer, most, &n, nullptr)) {
        // A serial line never ends of itself: nothing read is the port's own
        // time-out, not the end of the list (which its Ctrl+Z is).
        if (serial && n == 0) return kErrorWouldWait;
        got = n;
        return 0;
    }
    const DWORD error = GetLastError();
    // A pipe whose writer has closed its end has come to its end.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
        got = 0;
        return 0;
    }
    return int(error);
}

int closeFile(int fd) {
    HANDLE handle = handleOf(fd);
    if (handle == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
    // The C library's close closes the handle and frees the number.
    return _close(fd) == 0 ? 0 : ERROR_INVALID_HANDLE;
}

int factsOf(int fd, FileFacts& facts) {
    HANDLE handle = handleOf(fd);
    if (handle == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
    return describe(handle, facts);
}

int factsOfName(const std::string& name, bool followLinks, FileFacts& facts) {
    // No access asked for: only what the file is. Directories open only
    // with backup semantics.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    HANDLE handle;
    if (const int error = openHandle(name, 0, kShareAll, OPEN_EXISTING, flags, handle)) return error;
    int error = describe(handle, facts);
    if (error == 0 && !followLinks) {
        FILE_ATTRIBUTE_TAG_INFO tag{};
        if (GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) &&
            (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && tag.ReparseTag == IO_REPARSE_TAG_SYMLINK)
            facts.kind = FileKind::Link;
    }
    CloseHandle(handle);
    return error;
}

int checkWritable(const std::string& name) {
    HANDLE handle;
    if (const int error = openHandle(name, GENERIC_WRITE, kShareAll, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, handle))
        return error;
    CloseHandle(handle);
    return 0;
}

std::string windows::linkTarget(const std::string& name) {
    HANDLE handle;
    if (openHandle(name, 0, kShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, handle) != 0) return name;
    wchar_t path[32768];
    const DWORD length = GetFinalPathNameByHandleW(handle, path, DWORD(std::size(path)), FILE_NAME_NORMALIZED);
    CloseHandle(handle);
    if (length == 0 || length >= std::size(path)) return name;
    std::wstring_view found(path, length);
    // "\\?\C:\..." names the same file as "C:\...", which every call takes.
    if (found.substr(0, 4) == L"\\\\?\\" && found.size() > 6 && found[5] == L':') found.remove_prefix(4);
    return utf8(found);
}

void windows::removeFile(const std::string& name) { DeleteFileW(wide(name).c_str()); }

void windows::randomBytes(unsigned char* bytes, std::size_t count) {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    unsigned long long mixed = (unsigned long long)now.QuadPart * 2654435761u ^ GetCurrentProcessId();
    for (std::size_t i = 0; i < count; ++i) {
        mixed = mixed * 6364136223846793005u + 1442695040888963407u;
        bytes[i] = (unsigned char)(mixed >> 33);
    }
}

// The C library keeps no flag for appending in the handle: a file the
// programs write is never opened for appending.
bool writtenFrom(int fd, std::uint64_t& offset) {
    LARGE_INTEGER at{};
    if (!SetFilePointerEx(handleOf(fd), LARGE_INTEGER{}, &at, FILE_CURRENT)) return false;
    offset = std::uint64_t(at.QuadPart);
    return true;
}

int writeAt(int fd, std::uint64_t offset, const char* data, std::size_t size) {
    const HANDLE handle = handleOf(fd);
    LARGE_INTEGER next{};
    if (!SetFilePointerEx(handle, LARGE_INTEGER{}, &next, FILE_CURRENT)) return int(GetLastError());
    LARGE_INTEGER at{};
    at.QuadPart = LONGLONG(offset);
    if (!SetFilePointerEx(handle, at, nullptr, FILE_BEGIN)) return int(GetLastError());
    const int error = writeAll(fd, data, size);
    SetFilePointerEx(handle, next, nullptr, FILE_BEGIN);
    return error;
}

void cutAt(int fd, std::uint64_t offset) {
    const HANDLE handle = handleOf(fd);
    LARGE_INTEGER at{};
    at.QuadPart = LONGLONG(offset);
    if (SetFilePointerEx(handle, at, nullptr, FILE_BEGIN)) SetEndOfFile(handle);
}

}  // namespace os

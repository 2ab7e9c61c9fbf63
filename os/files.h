#pragma once
// The files the programs open, read and describe, by name and
// by descriptor, the same on every platform. A name is the bytes the user
// gave: passed on unchanged on POSIX, taken as UTF-8 and passed as UTF-16 on
// Windows. Every call returns 0 or the system's own error number (errno, or
// GetLastError on Windows), which os/system_errors.h knows how to report.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace os {

// The bytes that end a folder's part of a name: "/" on POSIX; "\\", "/" and
// a drive's ":" on Windows.
extern const char* const kFolderSeparators;

// `name` as the system opens it: on Windows without the dots and blanks at
// the end of its last part, which the system drops ("a.txt." opens a.txt);
// on POSIX as it is.
std::string nameAsOpened(std::string_view name);

// Whether two names of files in one folder are one file's name there: the
// same bytes on POSIX; on Windows, whose file systems hold a name's letters
// in any case, the same letters in any case (and the same once the system
// drops what nameAsOpened drops).
bool sameNameInFolder(std::string_view a, std::string_view b);

enum class FileKind { Regular, Directory, CharacterDevice, BlockDevice, Pipe, Link, Other };

// What tells one file from every other: device and inode on POSIX, volume
// serial number and file index on Windows.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    bool operator==(const FileIdentity&) const = default;
};

struct FileFacts {
    FileKind kind = FileKind::Other;
    // Whether `identity` tells this file from all others: always on POSIX;
    // on Windows only for a file on a disk (a pipe or a device has none).
    bool identified = false;
    FileIdentity identity;
    std::uint64_t size = 0;  // of a regular file
};

// Opens an existing file for reading. `withoutWaiting`: a FIFO is opened
// without waiting for a writer (its reads then wait, where a stop is heard).
int openForReading(const std::string& name, bool withoutWaiting, int& fd);
// Creates the named file for writing or empties it (mode 0666 less the
// umask). `withoutWaiting`: a FIFO that nobody reads fails at once with
// kErrorNoReader instead of blocking the open.
int openForWriting(const std::string& name, bool withoutWaiting, int& fd);
// Reads up to `capacity` bytes; `got` is 0 only at the end. An interrupted
// read is tried again.
int readSome(int fd, char* buffer, std::size_t capacity, std::size_t& got);
// Releases the descriptor whatever the answer.
int closeFile(int fd);

int factsOf(int fd, FileFacts& facts);
// `followLinks` false: a symbolic link is described as itself (Link).
int factsOfName(const std::string& name, bool followLinks, FileFacts& facts);
// 0 when the existing file `name` could be opened for writing.
int checkWritable(const std::string& name);

// Where the next byte written to `fd` goes, when bytes written there can be
// written over later: true for a file not opened for appending.
bool writtenFrom(int fd, std::uint64_t& offset);
// Writes all `size` bytes at `offset`, leaving where the next write goes.
int writeAt(int fd, std::uint64_t offset, const char* data, std::size_t size);
// Cuts the file off at `offset`; a failure is given up (the run is already
// failing when this is asked for).
void cutAt(int fd, std::uint64_t offset);

}  // namespace os

/*
 * Wraps the POSIX calls that open, read, describe and write files, handing results back through
 * reference parameters and failures mostly as errno. Both ways of opening meet in openWith, which
 * turns away names of descriptors the program did not inherit before it asks the system. Both ways
 * of asking for facts fill them through describe. writeAt keeps its descriptor and moving offset
 * in a WritePlace, which writeAllWith passes back to writeAtPlace.
 */
#include "os/files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/file_names.h"
#include "os/posix/inherited_descriptors.h"
#include "os/write_all.h"

namespace os {

const char* const kFolderSeparators = "/";

std::string nameAsOpened(std::string_view name) { return std::string(name); }

bool sameNameInFolder(std::string_view a, std::string_view b) { return a == b; }

namespace {

FileKind kindOf(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::Regular;
    if (S_ISDIR(mode)) return FileKind::Directory;
    if (S_ISCHR(mode)) return FileKind::CharacterDevice;
    if (S_ISBLK(mode)) return FileKind::BlockDevice;
    if (S_ISFIFO(mode) || S_ISSOCK(mode)) return FileKind::Pipe;
    if (S_ISLNK(mode)) return FileKind::Link;
    return FileKind::Other;
}

void describe(const struct stat& st, FileFacts& facts) {
    facts.kind = kindOf(st.st_mode);
    facts.identified = true;
    facts.identity = FileIdentity{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
    // Other kinds also have an st_size, a link's being the length of its target; they report 0.
    facts.size = S_ISREG(st.st_mode) ? std::uint64_t(st.st_size) : 0;
}

// Opened without blocking, then blocking again: the reads and writes wait
// through the run's own waits instead.
int openWith(const std::string& name, int flags, bool withoutWaiting, int& fd) {
    // /dev/fd/N opens whatever N is now; one the program opened for itself
    // is no file the user named.
    if (const std::optional<int> named = descriptorNamed(name); named && !inheritedDescriptor(*named)) return ENOENT;
    for (;;) {
        // The mode counts only when O_CREAT is among the flags. Under O_NONBLOCK a FIFO without a
        // reader fails to open for writing with ENXIO.
        fd = ::open(name.c_str(), flags | O_CLOEXEC | (withoutWaiting ? O_NONBLOCK : 0), 0666);
        if (fd >= 0) break;
        if (errno != EINTR) return errno;
    }
    // Were the flag left on, a read from an empty FIFO would give EAGAIN, which readSome returns
    // as an error.
    if (withoutWaiting) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return 0;
}

}  // namespace

int openForReading(const std::string& name, bool withoutWaiting, int& fd) {
    return openWith(name, O_RDONLY, withoutWaiting, fd);
}

int openForWriting(const std::string& name, bool withoutWaiting, int& fd) {
    return openWith(name, O_WRONLY | O_CREAT | O_TRUNC, withoutWaiting, fd);
}

int readSome(int fd, char* buffer, std::size_t capacity, std::size_t& got) {
    for (;;) {
        const ssize_t n = ::read(fd, buffer, capacity);
        if (n >= 0) {
            got = std::size_t(n);
            return 0;
        }
        if (errno != EINTR) return errno;
    }
}

int closeFile(int fd) {
    // An interrupted close has still released the descriptor on this
    // system; calling it again could close someone else's.
    if (::close(fd) != 0 && errno != EINTR) return errno;
    return 0;
}

int factsOf(int fd, FileFacts& facts) {
    struct stat st{};
    if (::fstat(fd, &st) != 0) return errno;
    describe(st, facts);
    return 0;
}

int factsOfName(const std::string& name, bool followLinks, FileFacts& facts) {
    struct stat st{};
    if ((followLinks ? ::stat(name.c_str(), &st) : ::lstat(name.c_str(), &st)) != 0) return errno;
    describe(st, facts);
    return 0;
}

int checkWritable(const std::string& name) { return ::access(name.c_str(), W_OK) == 0 ? 0 : errno; }

bool writtenFrom(int fd, std::uint64_t& offset) {
    const int flags = fcntl(fd, F_GETFL);
    // Under O_APPEND the system puts each write at the file's end, so the current offset would not
    // tell where the bytes land.
    if (flags == -1 || (flags & O_APPEND) != 0) return false;
    const off_t at = lseek(fd, 0, SEEK_CUR);
    // Pipes, FIFOs and sockets have no offset: lseek fails and the answer is false.
    if (at < 0) return false;
    offset = std::uint64_t(at);
    return true;
}

namespace {

// Where writeAt writes: the descriptor and the offset of the next byte.
struct WritePlace {
    int fd;
    off_t at;
};

// One step of writeAt, which may take fewer bytes than offered. Of 100 bytes at offset 40, pwrite
// may take 60: `taken` is 60 and `at` becomes 100, where a further call puts the remaining 40.
int writeAtPlace(void* target, const char* data, std::size_t size, std::size_t& taken) {
    WritePlace& place = *static_cast<WritePlace*>(target);
    for (;;) {
        const ssize_t n = ::pwrite(place.fd, data, size, place.at);
        if (n >= 0) {
            taken = std::size_t(n);
            place.at += n;
            return 0;
        }
        if (errno != EINTR) return errno;
    }
}

}  // namespace

int writeAt(int fd, std::uint64_t offset, const char* data, std::size_t size) {
    WritePlace place{fd, off_t(offset)};
    return writeAllWith(writeAtPlace, &place, data, size);
}

void cutAt(int fd, std::uint64_t offset) {
    if (::ftruncate(fd, off_t(offset)) != 0) {
        // Given up: see files.h.
    }
}

}  // namespace os

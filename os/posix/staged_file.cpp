#include "os/staged_file.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "os/posix/ending_cleanup.h"

namespace os {
namespace {

// Signals held back while a name comes into being and is noted, so that no
// handler runs between the two.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &previous_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

private:
    sigset_t previous_;
};

// --- names ---------------------------------------------------------------------

// The longest name the folder takes; the system's usual limit where it
// does not say.
std::size_t nameLimit(int folder) {
    const long limit = fpathconf(folder, _PC_NAME_MAX);
    return limit > 0 ? std::size_t(limit) : std::size_t(NAME_MAX);
}

// ".points.kml." and then six characters: hidden, and the document's name
// first so that a stray one says whose it was; the name is cut so that the
// whole is within the folder's limit.
std::string hiddenPrefix(const std::string& leaf, std::size_t limit) {
    constexpr std::size_t kAround = 8;  // "." before, "." and six characters after
    return "." + leaf.substr(0, limit > kAround ? limit - kAround : 0) + ".";
}

// Six letters or digits for a name of the program's own choosing; a clash
// is met by the exclusive link and tried again.
std::string randomSuffix() {
    constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[6] = {};
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != ssize_t(sizeof bytes)) {
        static unsigned long mixed = (unsigned long)getpid() * 2654435761u;
        for (unsigned char& byte : bytes) {
            mixed = mixed * 6364136223846793005u + 1442695040888963407u;
            byte = (unsigned char)(mixed >> 33);
        }
    }
    std::string suffix;
    for (const unsigned char byte : bytes) suffix += kLetters[byte % (sizeof kLetters - 1)];
    return suffix;
}

mode_t currentUmask() {
    const mode_t mask = umask(022);
    umask(mask);
    return mask;
}

// Every extended attribute of `from` set on `to`. A file system that keeps
// none is no failure.
int copyAttributes(int from, int to) {
    std::vector<char> names;
    for (;;) {
        const ssize_t size = flistxattr(from, nullptr, 0);
        if (size < 0) return errno == ENOTSUP ? 0 : errno;
        if (size == 0) return 0;
        names.resize(std::size_t(size));
        const ssize_t got = flistxattr(from, names.data(), names.size());
        if (got >= 0) {
            names.resize(std::size_t(got));
            break;
        }
        if (errno != ERANGE) return errno;  // ERANGE: it grew meanwhile
    }
    std::vector<char> value;
    for (std::size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
        const char* name = names.data() + at;
        ssize_t size = fgetxattr(from, name, nullptr, 0);
        if (size < 0) {
            if (errno == ENODATA) continue;  // removed meanwhile
            return errno;
        }
        value.resize(std::size_t(size));
        size = fgetxattr(from, name, value.data(), value.size());
        if (size < 0) return errno;
        if (fsetxattr(to, name, value.data(), std::size_t(size), 0) != 0 && errno != ENOTSUP) return errno;
    }
    return 0;
}

constexpr int kNameAttempts = 100;

}  // namespace

StagedFile::~StagedFile() {
    remove();
    if (folder_ >= 0) close(folder_);
}

int StagedFile::create(const std::string& folder, const std::string& leaf, Way way) {
    folder_ = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) return errno;
    leaf_ = leaf;
    if (way == Way::Unnamed) {
        fd_ = openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd_ >= 0) return 0;
        // EISDIR, EOPNOTSUPP: a kernel or a file system without unnamed
        // files; the hidden name instead.
        if (errno != EISDIR && errno != EOPNOTSUPP && errno != EINVAL) return errno;
    }
    const std::size_t limit = nameLimit(folder_);
    const std::string prefix = hiddenPrefix(leaf, limit);
    std::string pattern = (folder == "/" ? std::string() : folder) + "/" + prefix + "XXXXXX";
    const mode_t mode = 0666 & ~currentUmask();
    {
        SignalsHeld held;
        fd_ = mkostemp(pattern.data(), O_CLOEXEC);
        if (fd_ < 0) return errno;
        name_ = pattern.substr(pattern.size() - prefix.size() - 6);
        noteLeftover(folder_, name_);
    }
    // Made by path: it must be the file of that name in the folder held open.
    struct stat made{}, there{};
    if (fstat(fd_, &made) != 0 || fstatat(folder_, name_.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
        made.st_dev != there.st_dev || made.st_ino != there.st_ino) {
        close(fd_);
        fd_ = -1;
        forgetLeftover(folder_, name_);
        name_.clear();
        return EEXIST;
    }
    // The call makes it private; a new document gets what any new file gets.
    if (fchmod(fd_, mode) != 0) return errno;
    return 0;
}

int StagedFile::takeOverAttributes() {
    struct stat replaced{};
    if (fstatat(folder_, leaf_.c_str(), &replaced, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISREG(replaced.st_mode)) return 0;
    mode_t mode = replaced.st_mode & 07777;
    // The owner first: a change of owner clears the set-id bits.
    if (fchown(fd_, replaced.st_uid, replaced.st_gid) != 0) {
        mode &= ~mode_t(S_ISUID);
        if (fchown(fd_, uid_t(-1), replaced.st_gid) != 0) mode &= ~mode_t(S_ISGID);
    }
    // What cannot be read here cannot be copied either; the mode still is.
    const int from = openat(folder_, leaf_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (from >= 0) {
        const int error = copyAttributes(from, fd_);
        close(from);
        if (error != 0) return error;
    }
    // Last: setting an access list sets the group bits, which the mode then
    // states again.
    if (fchmod(fd_, mode) != 0) return errno;
    return 0;
}

int StagedFile::nameInFolder() {
    const std::size_t limit = nameLimit(folder_);
    const std::string prefix = hiddenPrefix(leaf_, limit);
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string candidate = prefix + randomSuffix();
        SignalsHeld held;
        int linked = linkat(AT_FDCWD, self, folder_, candidate.c_str(), AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno == ENOENT) linked = linkat(fd_, "", folder_, candidate.c_str(), AT_EMPTY_PATH);
        if (linked == 0) {
            name_ = candidate;
            noteLeftover(folder_, name_);
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

int StagedFile::putInPlace(const std::optional<FileId>& keep, bool& refused) {
    refused = false;
    if (name_.empty()) {
        if (const int error = nameInFolder()) return error;
    }
    const int fd = fd_;
    fd_ = -1;
    // An interrupted close has still released the descriptor.
    if (close(fd) != 0 && errno != EINTR) {
        const int error = errno;
        remove();
        return error;
    }
    // What the rename would replace, looked at in the folder held open: a
    // name re-pointed at the list since the start does not make it replaced.
    struct stat there{};
    if (keep && fstatat(folder_, leaf_.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        static_cast<unsigned long long>(there.st_dev) == keep->device &&
        static_cast<unsigned long long>(there.st_ino) == keep->inode) {
        refused = true;
        remove();
        return EACCES;
    }
    if (renameat(folder_, name_.c_str(), folder_, leaf_.c_str()) != 0) {
        const int error = errno;
        remove();
        return error;
    }
    forgetLeftover(folder_, name_);
    name_.clear();
    return 0;
}

void StagedFile::remove() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (name_.empty()) return;
    unlinkat(folder_, name_.c_str(), 0);
    forgetLeftover(folder_, name_);
    name_.clear();
}

}  // namespace os

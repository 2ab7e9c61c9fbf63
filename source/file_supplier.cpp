#include "source/file_supplier.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "errors/run_error.h"

namespace source {

using errors::failSystem;
using errors::FailSite;

namespace {

// A named file or standard input, read in large blocks. A descriptor that
// may keep the program waiting (anything but a regular file or a block
// device) is read only once it polls readable, so the read never blocks.
class FileSupplier final : public ByteSupplier {
public:
    FileSupplier(int fd, std::string name, os::Waiting* waiting, bool mayWait)
        : fd_(fd), name_(std::move(name)), waiting_(waiting), mayWait_(mayWait && waiting != nullptr) {}
    std::size_t supply(char* buffer, std::size_t capacity) override {
        if (waiting_ != nullptr) waiting_->between();
        for (;;) {
            if (mayWait_ && !waiting_->until(fd_, POLLIN)) failSystem(EAGAIN, nullptr, FailSite::SourceRead);
            const ssize_t n = ::read(fd_, buffer, capacity);
            if (n >= 0) return std::size_t(n);
            if (errno != EINTR && errno != EAGAIN) failSystem(errno, name_.c_str(), FailSite::SourceRead);
        }
    }

private:
    int fd_;
    std::string name_;
    os::Waiting* waiting_;
    bool mayWait_;
};

}  // namespace

OpenedList openList(const std::string& name, os::Waiting* waiting) {
    int fd = STDIN_FILENO;
    if (!name.empty()) {
        // A FIFO would block the open until a writer comes; opened without
        // that wait, its first read waits, where a stop is heard.
        fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | (waiting != nullptr ? O_NONBLOCK : 0));
        if (fd < 0) failSystem(errno, name.c_str(), FailSite::SourceOpen);
        if (waiting != nullptr) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    struct stat st{};
    const bool known = ::fstat(fd, &st) == 0;
    if (known && S_ISDIR(st.st_mode)) {
        if (fd != STDIN_FILENO) ::close(fd);
        failSystem(EISDIR, nullptr, FailSite::SourceOpen);
    }
    const bool mayWait = !known || !(S_ISREG(st.st_mode) || S_ISBLK(st.st_mode));
    return OpenedList{fd, std::make_unique<FileSupplier>(fd, name, waiting, mayWait)};
}

}  // namespace source

#include "kml/text_output.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "errors/run_error.h"
#include "os/waiting.h"
#include "os/write_all.h"

namespace kml {
namespace {

using errors::FailSite;

// The result as a file descriptor: a file created by name, or standard output
// for an empty name (written to but never closed). A pipe, FIFO or socket,
// whose reader may be slow or stalled, is written through `waiting`.
class FileSink final : public ByteSink {
public:
    FileSink(int fd, bool ownsFd, const std::string& name, os::Waiting* waiting)
        : fd_(fd), ownsFd_(ownsFd), name_(name), waiting_(waiting) {
        struct stat st{};
        if (fstat(fd_, &st) != 0) {
            const int error = errno;
            release();
            errors::failSystem(error, nullptr, FailSite::ResultCreate);
        }
        characterDevice_ = S_ISCHR(st.st_mode);
        pipe_ = waiting_ != nullptr && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
    }

    ~FileSink() override { release(); }

    void put(const char* data, std::size_t size) override {
        const int error = pipe_ ? os::writeWaiting(fd_, data, size, *waiting_) : os::writeAll(fd_, data, size);
        if (error == 0) return;
        // A disk file that took fewer bytes than given: a full disk, a file
        // at its size limit or a spent quota. A device reports its own
        // reason, even when that reason is "no space".
        if (!characterDevice_ && (error == ENOSPC || error == EFBIG || error == EDQUOT))
            throw errors::RunError{errors::kShortWrite, FailSite::ResultWrite, error};
        errors::failSystem(error, nullptr, FailSite::ResultWrite);
    }

    bool immediate() const override { return characterDevice_; }

    void close() override {
        if (!ownsFd_) return;
        const int fd = fd_;
        fd_ = -1;
        // An interrupted close has still released the descriptor on this
        // system; calling it again could close someone else's.
        if (::close(fd) != 0 && errno != EINTR)
            errors::failSystem(errno, name_.c_str(), FailSite::ResultClose);
    }

private:
    void release() {
        if (ownsFd_ && fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    int fd_;
    bool ownsFd_;
    bool characterDevice_ = false;
    bool pipe_ = false;
    std::string name_;
    os::Waiting* waiting_;
};

bool isFifo(const std::string& name) {
    struct stat st{};
    return stat(name.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// How often the open of a FIFO is tried again while no process reads it:
// a reader that comes is met within a moment. The wait between hears the
// keys and the stops at once.
constexpr int kReaderLookMs = 50;

// Opens the named result for writing. A FIFO would block the open until a
// reader comes, deaf to everything; with `waiting` it is opened without
// blocking, which fails (ENXIO) while nobody reads it, and is tried again.
int openResult(const std::string& name, os::Waiting* waiting) {
    const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (waiting != nullptr ? O_NONBLOCK : 0);
    for (;;) {
        const int fd = ::open(name.c_str(), flags, 0666);
        if (fd >= 0) {
            // Writes wait through `waiting` instead.
            if (waiting != nullptr) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        const int error = errno;
        if (error == EINTR) continue;
        if (error == ENXIO && waiting != nullptr && isFifo(name) && waiting->until(-1, 0, kReaderLookMs))
            continue;
        errors::failSystem(error, name.c_str(), FailSite::ResultCreate);
    }
}

}  // namespace

TextOutput::TextOutput() = default;

// Only releases the destination: bytes still in the block are dropped, so a
// run that stops leaves exactly what had already gone out.
TextOutput::~TextOutput() = default;

void TextOutput::create(const std::string& name, os::Waiting* waiting) {
    if (name.empty()) {
        createOn(std::make_unique<FileSink>(STDOUT_FILENO, false, name, waiting));
        return;
    }
    createOn(std::make_unique<FileSink>(openResult(name, waiting), true, name, waiting));
}

void TextOutput::createOnFile(int fd, const std::string& name) {
    createOn(std::make_unique<FileSink>(fd, true, name, nullptr));
}

void TextOutput::createOn(std::unique_ptr<ByteSink> sink) {
    sink_ = std::move(sink);
    immediate_ = sink_->immediate();
    filled_ = 0;
}

void TextOutput::writeAcross(std::string_view text) {
    const char* data = text.data();
    std::size_t size = text.size();
    while (size > 0) {
        const std::size_t room = kBlock - filled_;
        const std::size_t part = size < room ? size : room;
        std::memcpy(block_ + filled_, data, part);
        filled_ += part;
        data += part;
        size -= part;
        if (filled_ == kBlock) writeOut();
    }
    if (immediate_) writeOut();
}

void TextOutput::close() {
    writeOut();
    sink_->close();
    sink_.reset();
}

void TextOutput::writeOut() {
    if (filled_ == 0) return;
    // The block counts as gone even when the sink fails: the run stops then,
    // and nothing may try to write it a second time.
    const std::size_t size = filled_;
    filled_ = 0;
    sink_->put(block_, size);
}

}  // namespace kml

#include "source/file_supplier.h"

#include <cstring>

#include "errors/run_error.h"
#include "os/files.h"
#include "os/standard_streams.h"
#include "os/stop.h"
#include "os/system_errors.h"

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
            // One look without waiting, only when someone is to be told.
            if (mayWait_ && beforeWait_ != nullptr && !os::waitReady(fd_, os::kReadable, -1, 0))
                beforeWait_->beforeWait();
            if (mayWait_ && !waiting_->until(fd_, os::kReadable))
                failSystem(os::kErrorWouldWait, nullptr, FailSite::SourceRead);
            std::size_t got = 0;
            const int error = os::readSome(fd_, buffer, capacity, got);
            if (error == 0) return got;
            if (error != os::kErrorWouldWait) failSystem(error, name_.c_str(), FailSite::SourceRead);
        }
    }

    void tellBeforeWait(BeforeWait* beforeWait) override { beforeWait_ = beforeWait; }

private:
    int fd_;
    std::string name_;
    os::Waiting* waiting_;
    bool mayWait_;
    BeforeWait* beforeWait_ = nullptr;
};

}  // namespace

OpenedList openList(const std::string& name, os::Waiting* waiting) {
    int fd = os::kStandardInput;
    if (!name.empty()) {
        // A FIFO would block the open until a writer comes; opened without
        // that wait, its first read waits, where a stop is heard.
        const int error = os::openForReading(name, waiting != nullptr, fd);
        if (error != 0) failSystem(error, name.c_str(), FailSite::SourceOpen);
    }
    os::FileFacts facts;
    const bool known = os::factsOf(fd, facts) == 0;
    if (known && facts.kind == os::FileKind::Directory) {
        if (fd != os::kStandardInput) os::closeFile(fd);
        failSystem(os::kErrorIsDirectory, nullptr, FailSite::SourceOpen);
    }
    const bool mayWait = !known || !(facts.kind == os::FileKind::Regular || facts.kind == os::FileKind::BlockDevice);
    return OpenedList{fd, std::make_unique<FileSupplier>(fd, name, waiting, mayWait)};
}

ListInput::~ListInput() {
    if (fd_ > os::kStandardInput) os::closeFile(fd_);
}

void ListInput::open(const std::string& name, os::Waiting* waiting) {
    OpenedList list = openList(name, waiting);
    fd_ = list.fd;
    supplier_ = std::move(list.supplier);
}

void ListInput::openSupplier(std::unique_ptr<ByteSupplier> supplier) {
    supplier_ = std::move(supplier);
    fd_ = -1;
}

void ListInput::close() {
    supplier_.reset();
    const int fd = fd_;
    fd_ = -1;
    if (fd > os::kStandardInput) {
        if (const int error = os::closeFile(fd); error != 0) failSystem(error, nullptr, FailSite::SourceClose);
    }
}

ListInput::Start ListInput::supplyStart(char* block, std::size_t capacity) {
    static constexpr char kMark[] = "\xEF\xBB\xBF";
    static_assert(sizeof kMark - 1 == kByteOrderMarkSize);
    std::size_t n = supply(block, capacity);
    bool ended = n == 0;
    while (!ended && n < kByteOrderMarkSize && std::memcmp(block, kMark, n) == 0) {
        const std::size_t more = supply(block + n, capacity - n);
        ended = more == 0;
        n += more;
    }
    return Start{n, ended, n >= kByteOrderMarkSize && std::memcmp(block, kMark, kByteOrderMarkSize) == 0};
}

std::uint64_t ListInput::regularFileSize() const {
    os::FileFacts facts;
    if (fd_ < 0 || os::factsOf(fd_, facts) != 0 || facts.kind != os::FileKind::Regular) return 0;
    return facts.size;
}

bool ListInput::identity(os::FileIdentity& identity) const {
    os::FileFacts facts;
    if (fd_ < 0 || os::factsOf(fd_, facts) != 0 || !facts.identified) return false;
    identity = facts.identity;
    return true;
}

}  // namespace source

#include "documents/text_output.h"

#include <cstring>

#include "errors/run_error.h"
#include "os/descriptor.h"
#include "os/file_names.h"
#include "os/files.h"
#include "os/signals.h"
#include "os/standard_streams.h"
#include "os/system_errors.h"
#include "os/waiting.h"
#include "os/write_all.h"

namespace documents {
namespace {

using errors::FailSite;

// The result as a file descriptor: a file created by name, or standard output
// for an empty name (written to but never closed). A pipe, FIFO or socket,
// whose reader may be slow or stalled, is written through `waiting`.
class FileSink final : public ByteSink {
public:
    FileSink(int fd, bool ownsFd, const std::string& name, os::Waiting* waiting)
        : fd_(fd), ownsFd_(ownsFd), name_(name), waiting_(waiting) {
        os::FileFacts facts;
        if (const int error = os::factsOf(fd_, facts); error != 0) {
            release();
            errors::failSystem(error, nullptr, FailSite::ResultCreate);
        }
        characterDevice_ = facts.kind == os::FileKind::CharacterDevice;
        // A person reads a terminal as the bytes come; any other device
        // (the null device, a printer) takes whole batches as a file does.
        terminal_ = characterDevice_ && os::isTerminal(fd_);
        pipe_ = waiting_ != nullptr && facts.kind == os::FileKind::Pipe;
        // Bytes written over later go where they were first put, which a
        // file opened for appending would not do; and the file ends where
        // they start, so that what a packing takes back is its own and no
        // byte of the file's earlier content is left after its end.
        if (facts.kind == os::FileKind::Regular) {
            std::uint64_t start = 0;
            if (os::writtenFrom(fd_, start) && start == facts.size) start_ = std::int64_t(start);
        }
    }

    ~FileSink() override { release(); }

    // For a file, `data` starts on a block boundary of the document.
    void put(const char* data, std::size_t size) override {
        if (pipe_) {
            if (cut_) return;
            const int error = os::writeWaiting(fd_, data, size, *waiting_);
            // The run is stopping and the reader has stalled past the time
            // the last writes have (os::Waiting::finish): the piece stays
            // cut, nothing after it goes out, and what stops the run is the
            // reason it ends with, not this.
            if (error == os::kErrorWouldWait) {
                cut_ = true;
                return;
            }
            if (error != 0) errors::failSystem(error, nullptr, FailSite::ResultWrite);
            return;
        }
        std::size_t written = 0;
        int error = os::writeAll(fd_, data, size, &written);
        if (error == 0) return;
        // A disk file that took fewer bytes than given: a full disk, a file
        // at its size limit or a spent quota. A device reports its own
        // reason, even when that reason is "no space".
        if (!characterDevice_ && os::isNoRoom(error)) {
            error = writeOnBlockByBlock(data, size, written);
            if (error == 0) return;
            if (os::isNoRoom(error)) throw errors::RunError{errors::kShortWrite, FailSite::ResultWrite, error};
        }
        errors::failSystem(error, nullptr, FailSite::ResultWrite);
    }

    bool immediate() const override { return terminal_; }
    bool device() const override { return characterDevice_ && !terminal_; }

    bool rewritable() const override { return start_ >= 0; }

    void rewrite(std::uint64_t offset, const char* data, std::size_t size) override {
        if (const int error = os::writeAt(fd_, std::uint64_t(start_) + offset, data, size))
            errors::failSystem(error, nullptr, FailSite::ResultWrite);
    }

    // Nothing to tell of a failure here: the run is already failing.
    void takeBack() override {
        if (start_ >= 0 && fd_ >= 0) os::cutAt(fd_, std::uint64_t(start_));
    }

    void takeBackOnEnding(bool ready) override {
        if (start_ < 0 || fd_ < 0) return;
        if (ready) {
            os::cutBackOnEnding(fd_, std::uint64_t(start_));
        } else {
            os::forgetCutBack(fd_);
        }
    }

    void close() override {
        if (!ownsFd_) return;
        const int fd = fd_;
        fd_ = -1;
        if (const int error = os::closeFile(fd); error != 0)
            errors::failSystem(error, name_.c_str(), FailSite::ResultClose);
    }

private:

    // After a large write came up short for want of room: the rest as a
    // writer of single blocks sends it, first what is left of the block the
    // write ended in, then one block per write, until one fails. A medium
    // that would refuse a large write but take a small one then holds those
    // blocks too, and the file ends where such a writer's would.
    int writeOnBlockByBlock(const char* data, std::size_t size, std::size_t at) {
        constexpr std::size_t kBlock = TextOutput::kBlock;
        while (at < size) {
            const std::size_t blockEnd = (at / kBlock + 1) * kBlock;
            const std::size_t end = blockEnd < size ? blockEnd : size;
            const int error = os::writeAll(fd_, data + at, end - at);
            if (error != 0) return error;
            at = end;
        }
        return 0;
    }

    void release() {
        if (fd_ >= 0) os::forgetCutBack(fd_);
        if (ownsFd_ && fd_ >= 0) os::closeFile(fd_);
        fd_ = -1;
    }

    int fd_;
    bool ownsFd_;
    bool characterDevice_ = false;
    bool terminal_ = false;
    bool pipe_ = false;
    bool cut_ = false;  // a stopping run gave up on a stalled reader
    std::int64_t start_ = -1;  // where the first byte went, in a file that can be written over
    std::string name_;
    os::Waiting* waiting_;
};

bool isFifo(const std::string& name) {
    os::FileFacts facts;
    return os::factsOfName(name, true, facts) == 0 && facts.kind == os::FileKind::Pipe;
}

// How often the open of a FIFO is tried again while no process reads it:
// a reader that comes is met within a moment. The wait between hears the
// keys and the stops at once.
constexpr int kReaderLookMs = 50;

// Opens the named result for writing. A FIFO would block the open until a
// reader comes, deaf to everything; with `waiting` it is opened without
// blocking, which fails while nobody reads it, and is tried again.
int openResult(const std::string& name, os::Waiting* waiting) {
    // Opened by name, a link is followed by the system, which in a shared
    // folder may or may not apply its rule for other users' links: the rule
    // is applied here in any case, as for a document that is renamed.
    if (const int refused = os::refusedLink(name)) errors::failSystem(refused, name.c_str(), FailSite::ResultCreate);
    for (;;) {
        int fd = -1;
        const int error = os::openForWriting(name, waiting != nullptr, fd);
        if (error == 0) return fd;
        if (error == os::kErrorNoReader && waiting != nullptr && isFifo(name) && waiting->until(-1, 0, kReaderLookMs))
            continue;
        errors::failSystem(error, name.c_str(), FailSite::ResultCreate);
    }
}

}  // namespace

void ByteSink::rewrite(std::uint64_t, const char*, std::size_t) {
    errors::failSystem(os::kErrorCannotSeek, nullptr, FailSite::ResultWrite);
}

TextOutput::TextOutput() = default;

TextOutput::~TextOutput() {
    try {
        writeOutWholeBlocks();
    } catch (const errors::RunEnd&) {
        // The run is already stopping for another reason; that reason is
        // the one reported.
    }
}

void TextOutput::create(const std::string& name, os::Waiting* waiting) {
    if (name.empty()) {
        createOnDescriptor(os::kStandardOutput, waiting);
        return;
    }
    // A packing writes over what it put (a zip's header), which a FIFO
    // cannot take: refused at once, not after waiting for a reader.
    if (packing_ != nullptr && isFifo(name)) errors::failSystem(os::kErrorCannotSeek, nullptr, FailSite::ResultCreate);
    createOn(std::make_unique<FileSink>(openResult(name, waiting), true, name, waiting));
}

void TextOutput::createOnDescriptor(int fd, os::Waiting* waiting) {
    createOn(std::make_unique<FileSink>(fd, false, std::string(), waiting));
}

void TextOutput::createOn(std::unique_ptr<ByteSink> sink) {
    sink_ = packing_ != nullptr ? packing_(std::move(sink)) : std::move(sink);
    // A device other than a terminal starts as one, for its first write.
    probing_ = !sink_->immediate() && sink_->device();
    immediate_ = sink_->immediate() || probing_;
    room_ = immediate_ ? 0 : kCapacity;
    sentAtOnce_ = 0;
    if (!buffer_) buffer_ = std::make_unique<char[]>(kCapacity);
    filled_ = 0;
    failed_ = false;
}

void TextOutput::writeAcross(std::string_view text) {
    if (immediate_) {
        // Block by block straight from the text: nothing is held back.
        while (!text.empty()) {
            const std::size_t part = text.size() < kBlock ? text.size() : kBlock;
            put(text.data(), part);
            sentAtOnce_ += part;
            text.remove_prefix(part);
        }
        endProbe();
        return;
    }
    while (!text.empty()) {
        if (filled_ >= kBatch) sendBatch();
        const std::size_t room = kCapacity - filled_;
        const std::size_t part = text.size() < room ? text.size() : room;
        std::memcpy(buffer_.get() + filled_, text.data(), part);
        filled_ += part;
        text.remove_prefix(part);
    }
}

void TextOutput::sendBatch() { send(kBatch); }

void TextOutput::sendAtOnce() {
    const std::size_t size = filled_;
    filled_ = 0;
    for (std::size_t at = 0; at < size; at += kBlock) {
        put(buffer_.get() + at, size - at < kBlock ? size - at : kBlock);
    }
    sentAtOnce_ += size;
    endProbe();
}

void TextOutput::endProbe() {
    if (!probing_) return;
    // The device took its first write: from here on it is written as a file.
    probing_ = false;
    immediate_ = false;
    room_ = kCapacity;
}

void TextOutput::put(const char* data, std::size_t size) {
    // A write that fails leaves failed_ set: the run stops then, and nothing
    // may try to write those bytes, or any after them, a second time.
    failed_ = true;
    sink_->put(data, size);
    failed_ = false;
}

void TextOutput::send(std::size_t size) {
    put(buffer_.get(), size);
    filled_ -= size;
    std::memmove(buffer_.get(), buffer_.get() + size, filled_);
}

void TextOutput::writeOutWholeBlocks() {
    if (failed_ || immediate_ || !sink_) return;
    // The buffer starts where the writes at once ended, which need not be a
    // block's start: the whole blocks are the document's.
    const std::size_t start = sentAtOnce_ % kBlock;
    const std::size_t whole = (start + filled_) / kBlock * kBlock;
    if (whole > start) send(whole - start);
}

void TextOutput::close() {
    if (!immediate_ && filled_ != 0) send(filled_);
    sink_->close();
    sink_.reset();
}

}  // namespace documents

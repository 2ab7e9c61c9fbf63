#include "source/source_reader.h"

#include <cerrno>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "errors/run_error.h"
#include "numbers/decimal_token.h"

namespace source {

using errors::fail;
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

SourceReader::SourceReader() : buffer_(new char[kBlock]) {}

SourceReader::~SourceReader() {
    if (fd_ > STDIN_FILENO) ::close(fd_);
}

void SourceReader::open(const std::string& name, os::Waiting* waiting) {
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
    fd_ = fd;
    const bool mayWait = !known || !(S_ISREG(st.st_mode) || S_ISBLK(st.st_mode));
    supplier_ = std::make_unique<FileSupplier>(fd, name, waiting, mayWait);
    startCounting();
}

void SourceReader::openSupplier(std::unique_ptr<ByteSupplier> supplier) {
    supplier_ = std::move(supplier);
    fd_ = -1;
    startCounting();
}

void SourceReader::startCounting() {
    pos_ = end_ = buffer_.get();
    physicalEnd_ = false;
    blockOffset_ = 0;
    line_ = 1;
    lineStart_ = 0;
    lastEndWasCR_ = false;
    token_ = record_ = Place{};
    placeIsRecord_ = false;
    tokenHeadSize_ = 0;
    atListStart_ = true;
}

void SourceReader::close() {
    supplier_.reset();
    const int fd = fd_;
    fd_ = -1;
    if (fd > STDIN_FILENO && ::close(fd) != 0)
        failSystem(errno, nullptr, FailSite::SourceClose);
}

bool SourceReader::identity(dev_t& device, ino_t& inode) const {
    struct stat st{};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return false;
    device = st.st_dev;
    inode = st.st_ino;
    return true;
}

namespace {

bool isTokenByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte > ' ' && byte != 26;
}

// Copies token bytes from [p, end) after the `size` already in `head`, up to
// the first byte that is not one or a full head; returns where it stopped.
const char* copyTokenBytes(const char* p, const char* end, char* head, std::size_t& size) {
    for (; p != end && size < SourceReader::kTokenBytesKept && isTokenByte(*p); ++p) head[size++] = *p;
    return p;
}

}  // namespace

// Before a block is replaced: the first bytes of a token that began in it, or
// of one that began earlier and has run through it, are kept.
void SourceReader::keepTokenHead() {
    const std::uint64_t blockEnd = offsetOf(end_);
    if (token_.offset >= blockOffset_ && token_.offset < blockEnd) {
        tokenHeadSize_ = 0;
        copyTokenBytes(buffer_.get() + (token_.offset - blockOffset_), end_, tokenHead_, tokenHeadSize_);
    } else if (token_.offset + tokenHeadSize_ == blockOffset_) {
        copyTokenBytes(buffer_.get(), end_, tokenHead_, tokenHeadSize_);
    }
}

SourceReader::TokenPlace SourceReader::lastTokenPlace() const {
    TokenPlace place;
    place.line = token_.line;
    place.column = token_.offset - token_.lineStart + 1;
    if (placeIsRecord_) return place;
    const char* p;
    if (token_.offset >= blockOffset_) {
        p = copyTokenBytes(buffer_.get() + (token_.offset - blockOffset_), end_, place.firstBytes, place.size);
    } else {
        std::copy(tokenHead_, tokenHead_ + tokenHeadSize_, place.firstBytes);
        place.size = tokenHeadSize_;
        // A head that ends where this block begins goes on in it; one that
        // ends earlier is full, and the token has run on past it.
        if (token_.offset + tokenHeadSize_ != blockOffset_) {
            place.longer = true;
            return place;
        }
        p = copyTokenBytes(buffer_.get(), end_, place.firstBytes, place.size);
    }
    // What follows in the block says whether the token goes on. At the
    // block's end it is not known without reading on, which could wait for a
    // pipe; the bytes in view are shown as the whole token.
    place.longer = p != end_ && isTokenByte(*p);
    return place;
}

bool SourceReader::refill() {
    if (physicalEnd_ || !supplier_) return false;
    if (atListStart_) return supplyStart();
    keepTokenHead();
    blockOffset_ = offsetOf(end_);
    const std::size_t n = supplier_->supply(buffer_.get(), kBlock);
    pos_ = buffer_.get();
    end_ = pos_ + n;
    if (n == 0) physicalEnd_ = true;
    return n != 0;
}

// Several editors and spreadsheet exports begin a UTF-8 text with the byte
// order mark EF BB BF. A list that began with one could never be read (its
// first token was no number), so skipping it changes no list that worked.
// It counts as bytes of the list, before its first line's first column. A
// supplier may hand the three bytes over in parts: they are gathered first.
bool SourceReader::supplyStart() {
    static constexpr char kMark[] = "\xEF\xBB\xBF";
    constexpr std::size_t kMarkSize = sizeof kMark - 1;
    atListStart_ = false;
    char* const start = buffer_.get();
    std::size_t n = supplier_->supply(start, kBlock);
    bool ended = n == 0;
    while (!ended && n < kMarkSize && std::memcmp(start, kMark, n) == 0) {
        const std::size_t more = supplier_->supply(start + n, kBlock - n);
        ended = more == 0;
        n += more;
    }
    pos_ = start;
    end_ = start + n;
    physicalEnd_ = ended;
    if (n >= kMarkSize && std::memcmp(start, kMark, kMarkSize) == 0) {
        lineStart_ = kMarkSize;
        if (n == kMarkSize && !ended) {
            // Nothing but the mark came yet: the next block begins after it.
            blockOffset_ = kMarkSize;
            pos_ = end_ = start;
            return refill();
        }
        pos_ += kMarkSize;
    }
    return pos_ != end_;
}

void SourceReader::skipSeparators() {
    for (;;) {
        if (pos_ == end_ && !refill()) return;
        const unsigned char c = static_cast<unsigned char>(*pos_);
        if (c > ' ' || c == kEndOfFile) return;
        ++pos_;
        if (c == '\n' || c == '\r') lineEnded(c);
    }
}

bool SourceReader::atEndOfRecords() {
    skipSeparators();
    return peek() < 0;
}

void SourceReader::skipLine() {
    // CR, LF and CR LF each end a line; end of data ends the last one.
    for (int c = peek(); c >= 0; c = peek()) {
        advance();
        if (c == '\n') {
            lineEnded('\n');
            return;
        }
        if (c == '\r') {
            lineEnded('\r');
            if (peek() == '\n') {
                advance();
                lineEnded('\n');
            }
            return;
        }
    }
}

void SourceReader::expectToken() {
    skipSeparators();
    // The list ended inside a record: a missing token is not invented as 0.
    if (peek() < 0) {
        token_ = record_;
        placeIsRecord_ = true;
        fail(errors::kBadNumber, FailSite::SourceCutShort);
    }
    token_ = placeHere();
}

// A token that is not a number stops the run. The scan stopped at the byte
// that broke it; the rest of the token is read first, so that its place can
// show it whole (or its first bytes, and that it goes on).
void SourceReader::failInToken(FailSite site) {
    try {
        while (peek() > ' ' && offsetOf(pos_) - token_.offset <= kTokenBytesKept) advance();
    } catch (const errors::RunError&) {
        // A list that cannot be read on is still reported for its token.
    }
    fail(errors::kBadNumber, site);
}

template <typename Scanner>
void SourceReader::scanToken(Scanner& scanner) {
    for (;;) {
        pos_ = scanner.scan(pos_, end_);
        if (pos_ != end_ || !refill()) return;
    }
}

std::int32_t SourceReader::readInteger() {
    expectToken();
    numbers::IntegerTokenScanner scanner;
    scanToken(scanner);
    std::int32_t value = 0;
    if (!scanner.finish(value)) failInToken(FailSite::SourceInteger);
    return value;
}

SourceReader::Angle SourceReader::readReal() {
    expectToken();
    numbers::RealTokenScanner scanner;
    scanToken(scanner);
    numbers::DecimalText text;
    if (!scanner.finish(text)) failInToken(FailSite::SourceReal);
    const long double value = numbers::decimalValue(text);
    // Beyond the extended range is not a number; below it is zero.
    if (std::isinf(value)) fail(errors::kBadNumber, FailSite::SourceReal);
    return Angle{numbers::toSixByteReal(value, FailSite::SourceStore), text.minus};
}

SourceReader::AngleParts SourceReader::readAngleParts(AngleForm form) {
    AngleParts parts;
    parts.degrees = readReal();
    if (form == AngleForm::DecimalDegrees) return parts;
    parts.minutes = readReal();
    if (form == AngleForm::DegreesMinutesSeconds) parts.seconds = readReal();
    return parts;
}

// An angle written in parts is negative when any part carries a minus sign;
// its magnitude is composed from the parts' magnitudes, so "-23 30" is -23.5
// degrees, not -22.5. Degrees and minutes are summed first, then the seconds
// are added, each sum rounded to the 64-bit significand; 60 and 3600 are
// exact. Decimal degrees are the part as stored, with no second store.
numbers::SixByteReal SourceReader::composeAngle(const AngleParts& parts, AngleForm form) {
    if (form == AngleForm::DecimalDegrees) return parts.degrees.value;
    long double magnitude =
        std::fabs(parts.degrees.value.toLongDouble()) + std::fabs(parts.minutes.value.toLongDouble()) / 60.0L;
    bool minus = parts.degrees.minus || parts.minutes.minus;
    if (form == AngleForm::DegreesMinutesSeconds) {
        magnitude = magnitude + std::fabs(parts.seconds.value.toLongDouble()) / 3600.0L;
        minus = minus || parts.seconds.minus;
    }
    return numbers::toSixByteReal(minus ? -magnitude : magnitude, FailSite::SourceCompose);
}

// Every token of the record is read before anything is composed, latitude
// before longitude, so a bad token further on is reported before a composed
// angle that is too large.
numbers::SourceRecord SourceReader::readRecord(AngleForm form) {
    skipSeparators();
    record_ = placeHere();
    numbers::SourceRecord record;
    record.id = readInteger();
    const AngleParts lat = readAngleParts(form);
    const AngleParts lon = readAngleParts(form);
    skipLine();
    try {
        record.lat = composeAngle(lat, form);
        record.lon = composeAngle(lon, form);
    } catch (const errors::RunError&) {
        // An angle composed from several tokens is no one token's fault.
        token_ = record_;
        placeIsRecord_ = true;
        throw;
    }
    return record;
}

}  // namespace source

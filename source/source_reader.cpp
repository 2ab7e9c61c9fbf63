#include "source/source_reader.h"

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "source/powers_of_ten.h"

namespace source {

using convert::fail;
using convert::FailSite;
using convert::kBadNumber;

namespace {

// A named file or standard input, read in large blocks.
class FileSupplier final : public ByteSupplier {
public:
    FileSupplier(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
    std::size_t supply(char* buffer, std::size_t capacity) override {
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, capacity);
            if (n >= 0) return std::size_t(n);
            if (errno != EINTR) fail(convert::systemErrorCode(errno, name_.c_str()), FailSite::SourceRead);
        }
    }

private:
    int fd_;
    std::string name_;
};

int decimalDigit(int c) { return c >= '0' && c <= '9' ? c - '0' : -1; }

int hexDigit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The exponent of a real must lie strictly between these.
constexpr std::int32_t kExponentLimit = 4999;

// Digits are gathered exactly in 64 bits while value * 10 + 9 still fits;
// the 64-bit significand holds every such integer, so this gives the same
// result as gathering in extended precision from the first digit.
constexpr std::uint64_t kExactDigitsLimit = (UINT64_MAX - 9) / 10;

}  // namespace

SourceReader::SourceReader() : buffer_(new char[kBlock]) {}

SourceReader::~SourceReader() {
    if (fd_ > STDIN_FILENO) ::close(fd_);
}

void SourceReader::open(const std::string& name) {
    int fd = STDIN_FILENO;
    if (!name.empty()) {
        fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) fail(convert::systemErrorCode(errno, name.c_str()), FailSite::SourceOpen);
    }
    struct stat st{};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        if (fd != STDIN_FILENO) ::close(fd);
        fail(convert::systemErrorCode(EISDIR, nullptr), FailSite::SourceOpen);
    }
    fd_ = fd;
    supplier_ = std::make_unique<FileSupplier>(fd, name);
    pos_ = end_ = buffer_.get();
    physicalEnd_ = false;
}

void SourceReader::openSupplier(std::unique_ptr<ByteSupplier> supplier) {
    supplier_ = std::move(supplier);
    fd_ = -1;
    pos_ = end_ = buffer_.get();
    physicalEnd_ = false;
}

void SourceReader::close() {
    supplier_.reset();
    const int fd = fd_;
    fd_ = -1;
    if (fd > STDIN_FILENO && ::close(fd) != 0)
        fail(convert::systemErrorCode(errno, nullptr), FailSite::SourceClose);
}

bool SourceReader::identity(dev_t& device, ino_t& inode) const {
    struct stat st{};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return false;
    device = st.st_dev;
    inode = st.st_ino;
    return true;
}

bool SourceReader::refill() {
    if (physicalEnd_ || !supplier_) return false;
    const std::size_t n = supplier_->supply(buffer_.get(), kBlock);
    pos_ = buffer_.get();
    end_ = pos_ + n;
    if (n == 0) physicalEnd_ = true;
    return n != 0;
}

void SourceReader::skipSeparators() {
    for (;;) {
        if (pos_ == end_ && !refill()) return;
        const unsigned char c = static_cast<unsigned char>(*pos_);
        if (c > ' ' || c == kEndOfFile) return;
        ++pos_;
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
        if (c == '\n') return;
        if (c == '\r') {
            if (peek() == '\n') advance();
            return;
        }
    }
}

void SourceReader::expectToken() {
    skipSeparators();
    // The list ended inside a record: a missing token is not invented as 0.
    if (peek() < 0) fail(kBadNumber, FailSite::SourceCutShort);
}

// An optional "+" or "-"; true for a minus.
bool SourceReader::takeSign() {
    const int c = peek();
    if (c != '+' && c != '-') return false;
    advance();
    return c == '-';
}

// An optional sign, then "$" and hexadecimal digits or decimal digits, up to
// the first byte that is neither. False when the syntax or the range fails.
bool SourceReader::readIntegerSyntax(std::int32_t& out) {
    const bool minus = takeSign();
    const int c = peek();
    std::uint32_t value = 0;
    if (c == '$') {
        advance();
        int d = hexDigit(peek());
        if (d < 0) return false;
        do {
            if (value >> 28) return false;  // a set bit would leave the 32 bits
            value = (value << 4) | std::uint32_t(d);
            advance();
            d = hexDigit(peek());
        } while (d >= 0);
    } else {
        int d = decimalDigit(c);
        if (d < 0) return false;
        do {
            value = value * 10 + std::uint32_t(d);
            if (value > std::uint32_t(INT32_MAX)) return false;
            advance();
            d = decimalDigit(peek());
        } while (d >= 0);
    }
    // Two's complement: hexadecimal with the top bit set reads as negative.
    if (minus) value = ~value + 1;
    out = static_cast<std::int32_t>(value);
    return true;
}

std::int32_t SourceReader::readInteger() {
    expectToken();
    std::int32_t value = 0;
    if (!readIntegerSyntax(value) || tokenContinues()) fail(kBadNumber, FailSite::SourceInteger);
    return value;
}

// Hands each digit of a run of decimal digits to `take`, scanning straight
// in the buffer and carrying on after a refill, until a byte that is not a
// digit, the end of data, or `take` refusing a digit (which stays unread).
// Returns how many digits were taken.
template <typename Take>
std::int64_t SourceReader::walkDigits(Take take) {
    std::int64_t taken = 0;
    for (;;) {
        const char* p = pos_;
        const char* const end = end_;
        bool refused = false;
        for (; p != end; ++p) {
            const unsigned d = unsigned(static_cast<unsigned char>(*p)) - '0';
            if (d > 9) break;
            if (!take(d)) {
                refused = true;
                break;
            }
        }
        taken += p - pos_;
        pos_ = p;
        if (refused || p != end || !refill()) return taken;
    }
}

// Takes a run of decimal digits into the mantissa and returns how many. The
// value is kept in a local, not in the struct: the bytes read are chars,
// which may alias anything, so the struct would be stored and reloaded per
// digit.
std::int64_t SourceReader::takeDigits(Mantissa& m) {
    std::int64_t taken = 0;
    if (!m.beyondExact) {
        std::uint64_t exact = m.exact;
        bool full = false;
        taken = walkDigits([&](unsigned d) {
            if (exact > kExactDigitsLimit) {
                full = true;
                return false;
            }
            exact = exact * 10 + d;
            return true;
        });
        m.exact = exact;
        if (!full) return taken;
        m.beyondExact = true;
        m.extended = static_cast<long double>(exact);
    }
    // The digits past what 64 bits hold exactly, each step rounded to the
    // 64-bit significand.
    long double extended = m.extended;
    taken += walkDigits([&](unsigned d) {
        extended = extended * 10.0L + static_cast<long double>(d);
        return true;
    });
    m.extended = extended;
    return taken;
}

SourceReader::Angle SourceReader::readReal() {
    expectToken();
    const bool minus = takeSign();

    // All digits before and after the point form one integer.
    Mantissa mantissa;
    const std::int64_t digitsBeforePoint = takeDigits(mantissa);
    bool anyMantissa = digitsBeforePoint > 0;
    std::int64_t digitsAfterPoint = 0;
    if (peek() == '.') {
        anyMantissa = true;  // a lone point reads as 0
        advance();
        digitsAfterPoint = takeDigits(mantissa);
    }
    if (!anyMantissa) fail(kBadNumber, FailSite::SourceReal);

    std::int32_t exponent = 0;
    if (const int c = peek(); c == 'E' || c == 'e') {
        advance();
        if (!readIntegerSyntax(exponent) || exponent <= -kExponentLimit || exponent >= kExponentLimit)
            fail(kBadNumber, FailSite::SourceReal);
    }
    if (tokenContinues()) fail(kBadNumber, FailSite::SourceReal);

    long double value = mantissa.beyondExact ? mantissa.extended : static_cast<long double>(mantissa.exact);
    std::int64_t k = std::int64_t(exponent) - digitsAfterPoint;
    const long double largest = powerOfTen(kMaxPowerOfTen);
    while (k > kMaxPowerOfTen) {
        value *= largest;
        k -= kMaxPowerOfTen;
    }
    while (k < -kMaxPowerOfTen) {
        value /= largest;
        k += kMaxPowerOfTen;
    }
    if (k > 0)
        value *= powerOfTen(int(k));
    else if (k < 0)
        value /= powerOfTen(int(-k));
    // Beyond the extended range is not a number; below it is zero.
    if (std::isinf(value)) fail(kBadNumber, FailSite::SourceReal);
    if (minus) value = -value;
    return Angle{toSixByteReal(value, FailSite::SourceStore), minus};
}

namespace {

// An angle written in parts is negative when any part carries a minus sign;
// its magnitude is composed from the parts' magnitudes, so "-23 30" is
// -23.5 degrees, not -22.5. Each sum is rounded to the 64-bit significand.
SixByteReal compose(const SourceReader::Angle& degrees, const SourceReader::Angle& minutes,
                    const SourceReader::Angle* seconds) {
    long double magnitude = std::fabs(degrees.value.toLongDouble()) + std::fabs(minutes.value.toLongDouble()) / 60.0L;
    bool minus = degrees.minus || minutes.minus;
    if (seconds) {
        magnitude = magnitude + std::fabs(seconds->value.toLongDouble()) / 3600.0L;
        minus = minus || seconds->minus;
    }
    return toSixByteReal(minus ? -magnitude : magnitude, FailSite::SourceCompose);
}

}  // namespace

SourceRecord SourceReader::readRecord(AngleForm form) {
    SourceRecord record;
    record.id = readInteger();
    switch (form) {
    case AngleForm::DecimalDegrees:
        latDegrees_ = readReal();
        lonDegrees_ = readReal();
        skipLine();
        record.lat = latDegrees_.value;
        record.lon = lonDegrees_.value;
        break;
    case AngleForm::DegreesDecimalMinutes:
        latDegrees_ = readReal();
        latMinutes_ = readReal();
        lonDegrees_ = readReal();
        lonMinutes_ = readReal();
        skipLine();
        record.lat = compose(latDegrees_, latMinutes_, nullptr);
        record.lon = compose(lonDegrees_, lonMinutes_, nullptr);
        break;
    case AngleForm::DegreesMinutesSeconds:
        latDegrees_ = readReal();
        latMinutes_ = readReal();
        latSeconds_ = readReal();
        lonDegrees_ = readReal();
        lonMinutes_ = readReal();
        lonSeconds_ = readReal();
        skipLine();
        record.lat = compose(latDegrees_, latMinutes_, &latSeconds_);
        record.lon = compose(lonDegrees_, lonMinutes_, &lonSeconds_);
        break;
    }
    return record;
}

}  // namespace source

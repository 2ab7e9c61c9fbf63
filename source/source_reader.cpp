#include "source/source_reader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "errors/run_error.h"
#include "numbers/decimal_token.h"
#include "numbers/powers_of_ten.h"
#include "numbers/quotient_bits.h"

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

// Zeroed, so that the bytes past what was read are known: eight of them are
// looked at together, and only those before the end count.
SourceReader::SourceReader() : buffer_(std::make_unique<char[]>(kBlock + kTailRoom)) {}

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
    buffer_[0] = kStop;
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
    buffer_[n] = kStop;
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
    start[n] = kStop;
    physicalEnd_ = ended;
    if (n >= kMarkSize && std::memcmp(start, kMark, kMarkSize) == 0) {
        lineStart_ = kMarkSize;
        if (n == kMarkSize && !ended) {
            // Nothing but the mark came yet: the next block begins after it.
            blockOffset_ = kMarkSize;
            pos_ = end_ = start;
            start[0] = kStop;
            return refill();
        }
        pos_ += kMarkSize;
    }
    return pos_ != end_;
}

void SourceReader::skipSeparatorsOnward() {
    for (;;) {
        if (pos_ == end_ && !refill()) return;
        const unsigned char c = static_cast<unsigned char>(*pos_);
        if (c > ' ' || c == kEndOfFile) return;
        ++pos_;
        if (c == '\n' || c == '\r') lineEnded(c);
    }
}

void SourceReader::skipLine() {
    // The usual case: the line ends right after the record's last token.
    if (end_ - pos_ >= 2) {
        if (*pos_ == '\n') {
            ++pos_;
            lineEnded('\n');
            return;
        }
        if (*pos_ == '\r') {
            ++pos_;
            lineEnded('\r');
            if (*pos_ == '\n') {
                ++pos_;
                lineEnded('\n');
            }
            return;
        }
    }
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

namespace {

// The fast paths read a record straight from the buffer when it lies there
// whole, each token ended by a byte up to 32 before the buffer's end, and its
// tokens take the common shapes only. Anything else (hexadecimal, an
// exponent, more than seven digits before or after the point, a token that
// runs to the end of the buffer, a byte that breaks the syntax, a Ctrl+Z,
// a record whose tokens lie on more than one line) they leave untouched,
// returning nullptr, for the token scanners to decide from the record's
// start. Where they do read a token, they give what its
// scanner gives. No token they take can be too large to store (below 10^7),
// so nothing they read can fail.
//
// The byte at the buffer's end is kStop, which is no separator, digit, sign
// or point: every loop here ends at it without looking at the end itself,
// and a token that reaches it is not ended by a separator, so it is left.

#define ALWAYS_INLINE inline __attribute__((always_inline))

ALWAYS_INLINE bool endsToken(char c) { return static_cast<unsigned char>(c) <= ' '; }
ALWAYS_INLINE unsigned digitOf(char c) { return unsigned(static_cast<unsigned char>(c)) - '0'; }

constexpr std::uint64_t kTens[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// The separators between the tokens of a record on one line: the bytes 0 to
// 32, except Ctrl+Z, which ends the data, and CR and LF, which end the line
// (and are counted, by the slower path).
constexpr std::array<bool, 256> kSeparators = [] {
    std::array<bool, 256> separators{};
    for (int c = 0; c <= ' '; ++c) separators[std::size_t(c)] = c != 26 && c != '\r' && c != '\n';
    return separators;
}();

// Separators up to the next token's first byte, or a line end, a Ctrl+Z or
// the end.
ALWAYS_INLINE const char* skipInBuffer(const char* p) {
    while (kSeparators[static_cast<unsigned char>(*p)]) ++p;
    return p;
}

// Eight bytes at `p` as one little-endian integer, so the first byte is the
// lowest; the buffer has room for them past its end.
ALWAYS_INLINE std::uint64_t eightBytes(const char* p) {
    std::uint64_t chunk;
    std::memcpy(&chunk, p, 8);
    return chunk;
}

// Where the first byte of `chunk` that is not a decimal digit lies: 0 to 7,
// or 8 when all eight are digits. A byte is a digit when its high half is 3
// and adding 6 keeps it so (0x30..0x39); a carry out of a byte that is not
// a digit only disturbs the bytes after it, which do not count.
ALWAYS_INLINE int digitsAtStart(std::uint64_t chunk) {
    constexpr std::uint64_t kHighHalves = 0xF0F0F0F0F0F0F0F0ULL;
    constexpr std::uint64_t kThrees = 0x3030303030303030ULL;
    const std::uint64_t notDigit =
        ((chunk & kHighHalves) ^ kThrees) | (((chunk + 0x0606060606060606ULL) & kHighHalves) ^ kThrees);
    return notDigit == 0 ? 8 : __builtin_ctzll(notDigit) >> 3;
}

// The value of the first n (0 to 7) bytes of `chunk`, all digits: they are
// moved to the top with zeros (leading zeros) below them, then combined as
// pairs, fours and the eight, each step one multiplication. The shift goes
// in two steps, since one by 64 (n = 0) is not defined.
ALWAYS_INLINE std::uint64_t valueOfDigits(std::uint64_t chunk, int n) {
    std::uint64_t v = ((chunk << (56 - 8 * n)) << 8) & 0x0F0F0F0F0F0F0F0FULL;
    v = (v * 2561) >> 8;
    v = ((v & 0x00FF00FF00FF00FFULL) * 6553601) >> 16;
    return ((v & 0x0000FFFF0000FFFFULL) * 42949672960001ULL) >> 32;
}

ALWAYS_INLINE unsigned byteOf(std::uint64_t chunk, int i) { return unsigned(chunk >> (8 * i)) & 0xFF; }

// [+|-] one to seven decimal digits: ids and counts of every list that is
// not absurd. A minus negates.
ALWAYS_INLINE const char* quickInteger(const char* p, std::int32_t& value) {
    const bool minus = *p == '-';
    p += minus || *p == '+';
    const std::uint64_t chunk = eightBytes(p);
    const int n = digitsAtStart(chunk);
    if (n == 0 || n == 8 || byteOf(chunk, n) > ' ') return nullptr;
    const std::uint32_t bits = std::uint32_t(valueOfDigits(chunk, n));
    value = static_cast<std::int32_t>(minus ? ~bits + 1 : bits);
    return p + n;
}

// [+|-] up to seven digits [ "." up to seven digits ], at least one digit,
// no exponent: the digits as one integer, below 10^14 and so exact, and the
// count after the point.
struct QuickReal {
    std::int64_t digits;  // negated for a minus sign
    int decimals;
    bool minus;
};

ALWAYS_INLINE const char* quickReal(const char* p, QuickReal& real) {
    const bool minus = *p == '-';
    p += minus || *p == '+';
    // The whole part is short, one to three digits for an angle: digit by
    // digit, up to seven.
    const char* const first = p;
    std::uint64_t digits = 0;
    for (unsigned d; (d = digitOf(*p)) <= 9; ++p) digits = digits * 10 + d;
    int decimals = 0;
    const std::ptrdiff_t w = p - first;
    if (*p == '.') {
        const std::uint64_t fraction = eightBytes(p + 1);
        decimals = digitsAtStart(fraction);
        if (decimals == 8 || byteOf(fraction, decimals) > ' ') return nullptr;
        digits = digits * kTens[decimals] + valueOfDigits(fraction, decimals);
        p += 1 + decimals;
    } else if (!endsToken(*p)) {
        return nullptr;
    }
    if (w + decimals == 0 || w > 7) return nullptr;
    real.digits = minus ? -std::int64_t(digits) : std::int64_t(digits);
    real.decimals = decimals;
    real.minus = minus;
    return p;
}

// As decimalValue works it out: the digit integer, exact, then one division
// by the exact power of ten, rounded once. The sign goes first here, which
// rounds to the same magnitude; a zero, with or without its minus, stores as
// zero. Anything else lies within 10^-7 to 10^7.
ALWAYS_INLINE numbers::SixByteReal storeByDivision(std::uint64_t magnitude, int decimals, bool minus) {
    long double value = static_cast<long double>(magnitude) / numbers::powerOfTen(decimals);
    return numbers::toSixByteRealWithinRange(minus ? -value : value);
}

// The same stored value from the quotient's leading bits on integers
// (numbers/quotient_bits.h): they are the first 64 bits of the exact
// quotient or up to two units above, and rounded to 64 bits the quotient is
// one of those or one more. The store rule keeps the 41 leading bits of the
// rounded value only: when the 23 bits below them are from 2 to 2^23 - 2,
// every candidate shares them, and the bits give the stored value. Otherwise
// (about one quotient in two million) the division decides.
ALWAYS_INLINE numbers::SixByteReal storeQuickly(std::uint64_t magnitude, int decimals, bool minus) {
    if (decimals == 0) {
        // A whole number below 2^47 is its own significand.
        const int length = 64 - __builtin_clzll(magnitude);
        return numbers::storeSignificand(magnitude << (64 - length), length - 1, minus);
    }
    const numbers::QuotientBits q = numbers::quotientByPowerOfTen(magnitude, decimals);
    const std::uint64_t below = q.bits & 0x7FFFFF;
    if (below < 2 || below > 0x7FFFFE) return storeByDivision(magnitude, decimals, minus);
    return numbers::storeSignificand(q.bits, q.exponent, minus);
}

ALWAYS_INLINE numbers::SixByteReal storeQuickReal(const QuickReal& real) {
    if (real.digits == 0) return numbers::SixByteReal{};
    return storeQuickly(std::uint64_t(real.digits < 0 ? -real.digits : real.digits), real.decimals, real.minus);
}

// The record's tokens straight from the buffer: the id and `count` angle
// parts, each as the scanners would read it. Returns where the last one
// ends, or nullptr when any of them is not for the fast path.
template <int count>
ALWAYS_INLINE const char* quickTokens(const char* p, std::int32_t& id, QuickReal (&parts)[count]) {
    p = quickInteger(skipInBuffer(p), id);
    for (int i = 0; i < count && p; ++i) p = quickReal(skipInBuffer(p), parts[i]);
    return p;
}

// A part's stored value as a long double, exact: a whole number (below
// 10^7) is stored exactly; any other goes through the store rule, whose 40
// bits the 64-bit significand holds.
ALWAYS_INLINE long double storedMagnitude(const QuickReal& part) {
    const std::int64_t magnitude = part.digits < 0 ? -part.digits : part.digits;
    if (part.decimals == 0) return static_cast<long double>(magnitude);
    if (magnitude == 0) return 0.0L;
    return storeQuickly(std::uint64_t(magnitude), part.decimals, false).toLongDouble();
}

// composeAngle for parts read by the fast path: the same sums in the same
// order. The magnitude is zero or lies within 10^-7 / 3600 to about 10^7, so
// the store needs no tests for the ends of the range.
template <int perAngle>
ALWAYS_INLINE numbers::SixByteReal composeQuickly(const QuickReal* parts) {
    long double magnitude = storedMagnitude(parts[0]) + storedMagnitude(parts[1]) / 60.0L;
    bool minus = parts[0].minus || parts[1].minus;
    if constexpr (perAngle == 3) {
        magnitude = magnitude + storedMagnitude(parts[2]) / 3600.0L;
        minus = minus || parts[2].minus;
    }
    if (magnitude == 0) return numbers::SixByteReal{};
    return numbers::toSixByteRealWithinRange(minus ? -magnitude : magnitude);
}

}  // namespace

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
    switch (form) {
    case AngleForm::DecimalDegrees: return readRecordIn<1>();
    case AngleForm::DegreesDecimalMinutes: return readRecordIn<2>();
    case AngleForm::DegreesMinutesSeconds: break;
    }
    return readRecordIn<3>();
}

template <int perAngle>
numbers::SourceRecord SourceReader::readRecordIn() {
    constexpr AngleForm form = perAngle == 1   ? AngleForm::DecimalDegrees
                               : perAngle == 2 ? AngleForm::DegreesDecimalMinutes
                                               : AngleForm::DegreesMinutesSeconds;
    numbers::SourceRecord record;
    QuickReal parts[2 * perAngle];
    if (const char* end = quickTokens(pos_, record.id, parts)) {
        pos_ = end;
        skipLine();
        if constexpr (perAngle == 1) {
            record.lat = storeQuickReal(parts[0]);
            record.lon = storeQuickReal(parts[1]);
        } else {
            record.lat = composeQuickly<perAngle>(parts);
            record.lon = composeQuickly<perAngle>(parts + perAngle);
        }
        return record;
    }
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

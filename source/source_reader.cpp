#include "source/source_reader.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "errors/run_error.h"
#include "os/files.h"
#include "os/standard_streams.h"
#include "numbers/angle.h"
#include "numbers/coordinate.h"
#include "numbers/decimal_token.h"
#include "numbers/quick_token.h"
#include "numbers/quotient_store.h"
#include "source/file_supplier.h"
#include "source/record_in_buffer.h"

namespace source {

using errors::fail;
using errors::failSystem;
using errors::FailSite;

// Zeroed, so that the bytes past what was read are known: eight of them are
// looked at together, and only those before the end count.
SourceReader::SourceReader() : buffer_(std::make_unique<char[]>(kBlock + kTailRoom)) {}

SourceReader::~SourceReader() = default;

void SourceReader::open(const std::string& name, os::Waiting* waiting) {
    input_.open(name, waiting);
    startCounting();
}

void SourceReader::openSupplier(std::unique_ptr<ByteSupplier> supplier) {
    input_.openSupplier(std::move(supplier));
    startCounting();
}

void SourceReader::startCounting() {
    pos_ = end_ = buffer_.get();
    buffer_[0] = kStop;
    physicalEnd_ = false;
    setBlockOffset(0);
    line_ = 1;
    lineStart_ = 0;
    lastEndWasCR_ = false;
    token_ = record_ = Place{};
    placeIsRecord_ = false;
    placeHeld_ = false;
    tokenHeadSize_ = 0;
    atListStart_ = true;
}


bool SourceReader::refill() {
    if (physicalEnd_ || !input_.isOpen()) return false;
    if (atListStart_) return supplyStart();
    keepTokenHead();
    setBlockOffset(offsetOf(end_));
    const std::size_t n = input_.supply(buffer_.get(), kBlock);
    pos_ = buffer_.get();
    end_ = pos_ + n;
    buffer_[n] = kStop;
    if (n == 0) physicalEnd_ = true;
    return n != 0;
}

// A list that began with a UTF-8 byte order mark could never be read (its
// first token was no number), so skipping it changes no list that worked.
// It counts as bytes of the list, before its first line's first column.
bool SourceReader::supplyStart() {
    constexpr std::size_t kMarkSize = ListInput::kByteOrderMarkSize;
    atListStart_ = false;
    char* const start = buffer_.get();
    const ListInput::Start first = input_.supplyStart(start, kBlock);
    const std::size_t n = first.size;
    pos_ = start;
    end_ = start + n;
    start[n] = kStop;
    physicalEnd_ = first.ended;
    if (first.marked) {
        lineStart_ = kMarkSize;
        if (n == kMarkSize && !first.ended) {
            // Nothing but the mark came yet: the next block begins after it.
            setBlockOffset(kMarkSize);
            pos_ = end_ = start;
            start[0] = kStop;
            return refill();
        }
        pos_ += kMarkSize;
    }
    return pos_ != end_;
}

SourceReader::FirstLines SourceReader::firstLines() {
    FirstLines first;
    if (peek() < 0) return first;
    std::uint64_t line = line_;
    int tokens = 0;
    bool inToken = false;
    bool lastWasCR = false;
    auto lineEnds = [&] {
        if (tokens > 0 && first.lines < kFirstLinesLooked) {
            if (first.lines == 0) first.firstLine = line;
            first.tokens[first.lines++] = tokens;
        }
        tokens = 0;
        ++line;
    };
    const char* p = pos_;
    for (;;) {
        for (; p != end_ && first.lines < kFirstLinesLooked; ++p) {
            const auto c = static_cast<unsigned char>(*p);
            if (c == kEndOfFile) {
                // The data ends here, and with it the last line.
                lineEnds();
                return first;
            }
            const bool lf = c == '\n';
            if (c == '\r' || (lf && !lastWasCR)) lineEnds();
            lastWasCR = c == '\r';
            // Numbers only: a word after them ("church") is no value of the record.
            const bool token = c > ' ';
            const bool number = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == '$';
            if (token && !inToken && number) ++tokens;
            inToken = token;
        }
        // No line ended yet: the list may end right after its first line (a
        // list of one line without a final line end, as a file's first read
        // hands it over without saying that nothing follows). Read on into
        // the block's room, appending, until a line ends, the list does, or
        // the block is full: what was read stays where it is.
        const std::size_t filled = std::size_t(end_ - buffer_.get());
        if (first.lines != 0 || physicalEnd_ || filled == kBlock) break;
        const std::size_t n = input_.supply(buffer_.get() + filled, kBlock - filled);
        end_ += n;
        buffer_[filled + n] = kStop;
        if (n == 0) physicalEnd_ = true;
    }
    // A line cut by the block's end is left out, unless the list is known
    // to end there.
    if (physicalEnd_) lineEnds();
    return first;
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

void SourceReader::failAtRecord(int code, FailSite site) {
    token_ = record_;
    placeIsRecord_ = true;
    fail(code, site);
}

void SourceReader::expectToken() {
    skipSeparators();
    // The list ended inside a record: a missing token is not invented as 0.
    if (peek() < 0) failAtRecord(errors::kBadNumber, FailSite::SourceCutShort);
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

// The parts of one angle, then the angle composed. Too large, it is known
// here, while its last part is the token in view, and reported only once the
// whole record has been read: a bad token further on comes first.
template <int perAngle>
SourceReader::ComposedAngle SourceReader::readComposedAngle() {
    Angle parts[perAngle];
    for (Angle& part : parts) part = readReal();
    ComposedAngle composed;
    const long double angle = numbers::composeAngle<perAngle>(
        parts, [](const Angle& part) { return std::fabs(part.value.toLongDouble()); });
    try {
        composed.value = numbers::toSixByteReal(angle, FailSite::SourceCompose);
    } catch (const errors::RunError&) {
        composed.tooLarge = true;
        composed.lastPart = lastTokenPlace();
    }
    return composed;
}

numbers::SixByteReal SourceReader::takeComposed(const ComposedAngle& angle) {
    if (angle.tooLarge) {
        heldPlace_ = angle.lastPart;
        placeHeld_ = true;
        fail(errors::kRealOverflow, FailSite::SourceCompose);
    }
    return angle.value;
}

// A height stands on the line of the coordinates before it (which may go on
// over line ends as in any list): a line that ends before the height would
// otherwise give the next record's id as the height and lose that record. A
// list that ends there is cut short, as a list that ends anywhere inside a
// record is. The height's text must be a number to every document: GPX's ele
// is an xs:decimal, which validators hold to 24 digits (the 18 the schema
// language promises and six decimals), so from 10^18 on it is refused where
// it stands; no height on or above the Earth comes near.
numbers::SixByteReal SourceReader::readHeight() {
    static constexpr long double kTooLarge = 1e18L;
    const std::uint64_t coordinatesLine = line_;
    skipSeparators();
    if (line_ != coordinatesLine && peek() >= 0) failAtRecord(errors::kBadNumber, FailSite::SourceHeightLine);
    const numbers::SixByteReal height = readReal().value;
    if (std::fabs(height.toLongDouble()) >= kTooLarge) fail(errors::kRealOverflow, FailSite::SourceHeightTooLarge);
    return height;
}

// Every token of the record is read before a composed angle is reported too
// large, latitude before longitude (and the height after them).
void SourceReader::readComposedInto(AngleForm form, numbers::SourceRecord& record) {
    if (form == AngleForm::DegreesDecimalMinutes)
        readRecordIn<2, false>(record);
    else
        readRecordIn<3, false>(record);
}

numbers::SourceRecord SourceReader::readRecordWithHeight(AngleForm form) {
    skipSeparators();
    record_ = placeHere();
    numbers::SourceRecord record;
    switch (form) {
    case AngleForm::DecimalDegrees: readRecordIn<1, true>(record); break;
    case AngleForm::DegreesDecimalMinutes: readRecordIn<2, true>(record); break;
    case AngleForm::DegreesMinutesSeconds: readRecordIn<3, true>(record); break;
    }
    return record;
}

// The height is one more token after the angles, read and stored as an
// angle's token is; it is never composed.
template <int perAngle, bool heights>
void SourceReader::readRecordIn(numbers::SourceRecord& record) {
    using Part = std::conditional_t<perAngle == 1, numbers::QuickReal, numbers::QuickDigits>;
    Part quick[2 * perAngle + (heights ? 1 : 0)];
    if (const char* end = recordInBuffer(pos_, record.id, quick)) {
        pos_ = end;
        skipLineQuickly();
        if constexpr (perAngle == 1) {
            // A decimal degree's token is its own text where the store keeps
            // its digits; its value is stored only where it is asked for.
            record.lat = numbers::quickCoordinate(quick[0]);
            record.lon = numbers::quickCoordinate(quick[1]);
        } else {
            const auto magnitude = [](const Part& part) { return numbers::storedMagnitude(part); };
            record.lat = numbers::storeComposedWithinRange(numbers::composeAngle<perAngle>(quick, magnitude));
            record.lon = numbers::storeComposedWithinRange(numbers::composeAngle<perAngle>(quick + perAngle, magnitude));
        }
        if constexpr (heights) {
            if constexpr (perAngle == 1)
                record.height = numbers::quickCoordinate(quick[2 * perAngle]);
            else
                record.height = numbers::storeQuickDigits(quick[2 * perAngle]);
        } else {
            record.height = numbers::Coordinate();
        }
        return;
    }
    record = readTokens<perAngle, heights>();
}

template <int perAngle, bool heights>
numbers::SourceRecord SourceReader::readTokens() {
    numbers::SourceRecord record;
    record.id = readInteger();
    if constexpr (perAngle == 1) {
        // Decimal degrees are the part as stored, with no second store.
        record.lat = readReal().value;
        record.lon = readReal().value;
        if constexpr (heights) record.height = readHeight();
        skipLine();
    } else {
        const ComposedAngle lat = readComposedAngle<perAngle>();
        const ComposedAngle lon = readComposedAngle<perAngle>();
        if constexpr (heights) record.height = readHeight();
        skipLine();
        record.lat = takeComposed(lat);
        record.lon = takeComposed(lon);
    }
    return record;
}

// The record of decimal degrees that the inline readRecord leaves.
template numbers::SourceRecord SourceReader::readTokens<1, false>();

}  // namespace source

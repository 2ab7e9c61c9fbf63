#pragma once
// SourceReader: reads a coordinate list, one SourceRecord per call.
//
// Bytes: end of data is the physical end or the first byte 26 (Ctrl+Z),
// which is never consumed. Separators are the bytes 0..32; a token is a
// maximal run of bytes above 32. A line ends at CR, at LF, or at CR LF.
// Tokens are taken whole, whatever their length, without being held. A
// UTF-8 byte order mark at the very start of the list is no part of it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "errors/run_error.h"
#include "numbers/always_inline.h"
#include "numbers/coordinate.h"
#include "numbers/quick_token.h"
#include "numbers/six_byte_real.h"
#include "numbers/source_record.h"
#include "os/files.h"
#include "os/waiting.h"
#include "source/angle_form.h"
#include "source/byte_supplier.h"
#include "source/file_supplier.h"
#include "source/open_list.h"
#include "source/record_in_buffer.h"
#include "source/token_place.h"

namespace source {

class SourceReader final : public OpenList {
public:
    SourceReader();
    ~SourceReader();
    SourceReader(const SourceReader&) = delete;
    SourceReader& operator=(const SourceReader&) = delete;

    // Opens the named file (source/file_supplier.h); an empty name reads
    // standard input.
    void open(const std::string& name, os::Waiting* waiting = nullptr);
    // Reads from a supplier instead of a file (the console, or tests).
    void openSupplier(std::unique_ptr<ByteSupplier> supplier);

    // True when nothing but separators remains before end of data.
    bool atEndOfRecords() {
        skipSeparators();
        return peek() < 0;
    }

    // Reads one record in the given form and skips the rest of its line.
    // A missing token (end of data inside the record) stops with 106.
    numbers::SourceRecord readRecord(AngleForm form) {
        numbers::SourceRecord record;
        readRecordInto(form, record);
        return record;
    }
    // The same into the caller's record, all of it (the height zero). Inline
    // for the common record of decimal degrees, which lies whole in the
    // buffer and is read straight from it, in the caller's own loop: a call
    // and its frame, and a record made and copied, would cost as much as
    // the record's tokens.
    NUMBERS_ALWAYS_INLINE void readRecordInto(AngleForm form, numbers::SourceRecord& record) {
        skipSeparators();
        record_ = placeHere();
        numbers::QuickReal quick[2];
        const char* const end = form == AngleForm::DecimalDegrees ? recordInBuffer(pos_, record.id, quick) : nullptr;
        if (end == nullptr) {
            if (form == AngleForm::DecimalDegrees)
                record = readTokens<1, false>();
            else
                readComposedInto(form, record);
            return;
        }
        pos_ = end;
        skipLineQuickly();
        // A decimal degree's token is its own text where the store keeps
        // its digits; its value is stored only where it is asked for.
        record.lat = numbers::quickCoordinate(quick[0]);
        record.lon = numbers::quickCoordinate(quick[1]);
        record.height = numbers::Coordinate();
    }
    // The same with one more value after the angles: the height, read by
    // the same rules as an angle's token.
    numbers::SourceRecord readRecordWithHeight(AngleForm form);
    numbers::SourceRecord readRecord(AngleForm form, bool heights) {
        return heights ? readRecordWithHeight(form) : readRecord(form);
    }

    void close() { input_.close(); }

    // Who is told before the list's supplier waits for more (a pipe whose
    // writer is slow); null for no one.
    void tellBeforeWait(BeforeWait* beforeWait) { input_.tellBeforeWait(beforeWait); }

    bool identity(os::FileIdentity& identity) const override { return input_.identity(identity); }
    // The list's size where it is a regular file, else 0 (ListInput).
    std::uint64_t regularFileSize() const { return input_.regularFileSize(); }

    // Where the token being read begins when a RunError leaves readRecord:
    // its line and column and its first bytes. When the list ends inside a
    // record, the place is that record's first token, and no bytes; when an
    // angle composed from its parts is too large, the angle's last part.
    TokenPlace lastTokenPlace() const;
    // The line on which the record last read began.
    std::uint64_t recordLine() const { return record_.line; }

    // Where a record began, kept to blame it later: a point read earlier
    // whose transformation fails is reported at its own place, with no
    // token, as a list cut short is.
    struct RecordPlace {
        std::uint64_t offset = 0;
        std::uint64_t line = 1;
        std::uint64_t lineStart = 0;
    };
    RecordPlace recordPlace() const { return RecordPlace{record_.offset, record_.line, record_.lineStart}; }
    void blameRecord(const RecordPlace& place) {
        token_ = Place{place.offset, place.line, place.lineStart};
        placeIsRecord_ = true;
        placeHeld_ = false;
    }
    // How many bytes of the list have been taken so far.
    std::uint64_t bytesTaken() const { return offsetOf(pos_); }

    // How many numbers (tokens that begin as one) each of the list's first
    // lines holds, blank lines and lines of words left out: as many lines as lie whole in the first block, up to
    // kFirstLinesLooked. Asked before the first record, to tell a list
    // written in another form than the one it is read in; it reads the
    // first block if none is in yet, and while no line has ended in it, more
    // into the same block (so that a list of one line without its end is
    // seen to end), and takes nothing.
    static constexpr int kFirstLinesLooked = 8;
    struct FirstLines {
        std::uint64_t firstLine = 0;  // the line of the first that is not blank
        int lines = 0;
        int tokens[kFirstLinesLooked] = {};
    };
    FirstLines firstLines();

private:
    // The next byte, or -1 at end of data (the physical end or a byte 26).
    int peek() {
        if (pos_ == end_ && !refill()) return -1;
        const unsigned char c = static_cast<unsigned char>(*pos_);
        return c == kEndOfFile ? -1 : c;
    }
    void advance() { ++pos_; }
    bool refill();
    bool supplyStart();  // the first bytes, after a byte order mark
    // Nothing to pass when a token starts here, as after most line ends.
    void skipSeparators() {
        if (pos_ != end_ && static_cast<unsigned char>(*pos_) > ' ') return;
        skipSeparatorsOnward();
    }
    void skipSeparatorsOnward();
    void skipLine();
    // The same right after a record's last token, where the line most often
    // ends with LF at the position: without a call, and without asking
    // whether the LF ends a CR LF pair (the record lies between); else
    // skipLine. An LF is a byte read (the stop byte after them is none).
    void skipLineQuickly() {
        if (*pos_ == '\n') {
            ++pos_;
            ++line_;
            lineStart_ = offsetOf(pos_);
            lastEndWasCR_ = false;
            return;
        }
        skipLine();
    }
    void expectToken();
    [[noreturn]] void failInToken(errors::FailSite site);

    // A position in the list, counted from its first byte.
    // One load and one addition: the offset that address 0 would have.
    std::uint64_t offsetOf(const char* p) const { return addressZeroOffset_ + reinterpret_cast<std::uintptr_t>(p); }
    void setBlockOffset(std::uint64_t offset) {
        blockOffset_ = offset;
        addressZeroOffset_ = offset - reinterpret_cast<std::uintptr_t>(buffer_.get());
    }
    // A CR or LF just taken (pos_ is past it); the LF of a CR LF pair ends
    // no second line.
    void lineEnded(unsigned char c) {
        const std::uint64_t next = offsetOf(pos_);
        if (c == '\n' && lastEndWasCR_ && lineStart_ + 1 == next) {
            lineStart_ = next;
            lastEndWasCR_ = false;
            return;
        }
        ++line_;
        lineStart_ = next;
        lastEndWasCR_ = c == '\r';
    }
    // Where a token or a record begins: at pos_.
    struct Place {
        std::uint64_t offset = 0;
        std::uint64_t line = 1;
        std::uint64_t lineStart = 0;
    };
    Place placeHere() const { return Place{offsetOf(pos_), line_, lineStart_}; }
    void keepTokenHead();
    void startCounting();
    // Hands the token at the position to `scanner` piece by piece, across
    // refills, up to the byte that ends it or the first that breaks it.
    template <typename Scanner>
    void scanToken(Scanner& scanner);

    // The tokens one by one, through their scanners.
    std::int32_t readInteger();
    struct Angle {
        numbers::SixByteReal value;
        bool minus;  // written with a minus sign (so "-0" counts)
    };
    Angle readReal();
    // An angle composed from its parts, stored, or too large to store and
    // then the place of its last part, which the failure names.
    struct ComposedAngle {
        numbers::SixByteReal value;
        bool tooLarge = false;
        TokenPlace lastPart;
    };
    template <int perAngle>
    ComposedAngle readComposedAngle();
    numbers::SixByteReal takeComposed(const ComposedAngle& angle);
    // The height after the angles, on the line where they end.
    numbers::SixByteReal readHeight();
    [[noreturn]] void failAtRecord(int code, errors::FailSite site);

    static constexpr unsigned char kEndOfFile = 26;  // Ctrl+Z ends the data
    static constexpr std::size_t kBlock = 1 << 16;
    // After what was read comes kStop, a byte that ends no token and starts
    // none, and then room enough that eight bytes can be looked at wherever
    // a token starts.
    static constexpr char kStop = 'X';
    static constexpr std::size_t kTailRoom = 1 + 8;

    // readRecord in each form, with or without heights: the record straight
    // from the buffer, or the tokens one by one; for records of degrees and
    // minutes or of degrees, minutes and seconds, in that order.
    template <int perAngle, bool heights>
    void readRecordIn(numbers::SourceRecord& record);
    // Records of degrees and minutes or of degrees, minutes and seconds,
    // into the caller's record.
    void readComposedInto(AngleForm form, numbers::SourceRecord& record);
    // The tokens one by one through their scanners, from the record's start.
    template <int perAngle, bool heights>
    numbers::SourceRecord readTokens();

    std::unique_ptr<char[]> buffer_;
    const char* pos_ = nullptr;
    const char* end_ = nullptr;
    bool physicalEnd_ = false;
    bool atListStart_ = true;

    ListInput input_;

    // Only for naming places: the reading itself never looks at these.
    std::uint64_t blockOffset_ = 0;  // where the buffer's first byte lies in the list
    std::uint64_t addressZeroOffset_ = 0;  // the same less the buffer's address, modulo 2^64
    std::uint64_t line_ = 1;         // the line of the byte at pos_
    std::uint64_t lineStart_ = 0;    // where that line begins
    bool lastEndWasCR_ = false;
    Place token_;   // the token being read, or last read
    Place record_;  // the record being read, or last read
    bool placeIsRecord_ = false;  // token_ is the record's place: no token to blame
    // The place of a failure held whole, as an angle's last part when the
    // angle is too large: the reading has gone on past it.
    TokenPlace heldPlace_;
    bool placeHeld_ = false;
    // The first bytes of a token that began in an earlier block, kept when
    // the block was replaced.
    char tokenHead_[kTokenBytesKept] = {};
    std::size_t tokenHeadSize_ = 0;
};

}  // namespace source

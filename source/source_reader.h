#pragma once
// SourceReader: reads a coordinate list, one SourceRecord per call.
//
// Bytes: end of data is the physical end or the first byte 26 (Ctrl+Z),
// which is never consumed. Separators are the bytes 0..32; a token is a
// maximal run of bytes above 32. A line ends at CR, at LF, or at CR LF.
// Tokens are taken whole, whatever their length, without being held.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>

#include "numbers/six_byte_real.h"
#include "numbers/source_record.h"
#include "source/angle_form.h"
#include "source/byte_supplier.h"

namespace source {

class SourceReader {
public:
    SourceReader();
    ~SourceReader();
    SourceReader(const SourceReader&) = delete;
    SourceReader& operator=(const SourceReader&) = delete;

    // Opens the named file; an empty name reads standard input. Failure:
    // RunError with the mapped system error number (opening a directory: 5).
    void open(const std::string& name);
    // Reads from a supplier instead of a file (the console, or tests).
    void openSupplier(std::unique_ptr<ByteSupplier> supplier);

    // True when nothing but separators remains before end of data.
    bool atEndOfRecords();

    // Reads one record in the given form and skips the rest of its line.
    // A missing token (end of data inside the record) stops with 106.
    numbers::SourceRecord readRecord(AngleForm form);

    void close();

    // The identity of the open file, for refusing a result that names it;
    // false when the source is not a file on a device (the console, tests).
    bool identity(dev_t& device, ino_t& inode) const;

    // The reading steps, public so that they can be tested one by one.
    std::int32_t readInteger();
    struct Angle {
        numbers::SixByteReal value;
        bool minus;  // written with a minus sign (so "-0" counts)
    };
    Angle readReal();
    void skipLine();

private:
    // The next byte, or -1 at end of data (the physical end or a byte 26).
    int peek() {
        if (pos_ == end_ && !refill()) return -1;
        const unsigned char c = static_cast<unsigned char>(*pos_);
        return c == kEndOfFile ? -1 : c;
    }
    void advance() { ++pos_; }
    bool refill();
    void skipSeparators();
    void expectToken();
    // Hands the token at the position to `scanner` piece by piece, across
    // refills, up to the byte that ends it or the first that breaks it.
    template <typename Scanner>
    void scanToken(Scanner& scanner);

    // The one, two or three parts of an angle, as read; composed after the
    // rest of the record's line has been skipped.
    struct AngleParts {
        Angle degrees{}, minutes{}, seconds{};
    };
    AngleParts readAngleParts(AngleForm form);
    static numbers::SixByteReal composeAngle(const AngleParts& parts, AngleForm form);

    static constexpr unsigned char kEndOfFile = 26;  // Ctrl+Z ends the data
    static constexpr std::size_t kBlock = 1 << 16;

    std::unique_ptr<char[]> buffer_;
    const char* pos_ = nullptr;
    const char* end_ = nullptr;
    bool physicalEnd_ = false;

    std::unique_ptr<ByteSupplier> supplier_;
    int fd_ = -1;  // the open file, for its identity; -1 for a supplier
};

}  // namespace source

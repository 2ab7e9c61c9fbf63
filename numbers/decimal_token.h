#pragma once
// Number tokens as a list writes them: the syntax, taken apart from the
// arithmetic that gives the value.
//
// A token is a run of bytes above 32; any byte from 0 to 32 ends it. The
// scanners below take a token in pieces, as it streams past in a reader's
// buffer, so a token of any length is read without being held: `scan` takes
// what it can of a piece and returns where it stopped (at a byte that ends
// the token, at the end of the piece, or at the first byte that breaks the
// syntax), and `finish` says what the whole token was.
//
//   integer   [+|-] ( "$" hexdigit+ | digit+ )        32 bits
//   real      [+|-] digit* [ "." digit* ] [ (E|e) integer ]
//             with at least one digit or the point before the exponent,
//             and the exponent strictly between -4999 and 4999

#include <cstdint>

namespace numbers {

// The digits of a real before and after its point, taken as one integer.
// They are gathered exactly in 64 bits while value * 10 + 9 still fits; the
// 64-bit significand holds every such integer, so this equals gathering in
// the extended arithmetic from the first digit. Past that, each step is
// value * 10 + digit rounded to the 64-bit significand.
struct DecimalDigits {
    std::uint64_t exact = 0;
    bool beyondExact = false;
    long double extended = 0;  // meaningful once beyondExact
};

// A real token's value before any arithmetic: digits * 10^powerOfTen,
// negated for a minus sign.
struct DecimalText {
    DecimalDigits digits;
    std::int64_t powerOfTen = 0;
    bool minus = false;
};

class IntegerTokenScanner {
public:
    const char* scan(const char* p, const char* end);
    // False when the token is not a 32-bit integer. A "-" negates in two's
    // complement, so "$FFFFFFFF" and "-1" are both -1, while the decimal
    // text of -2^31 does not fit.
    bool finish(std::int32_t& value) const;

private:
    enum class Phase : std::uint8_t { Sign, First, Hex, Decimal, Broken };
    Phase phase_ = Phase::Sign;
    bool minus_ = false;
    bool anyDigit_ = false;
    std::uint32_t value_ = 0;
};

class RealTokenScanner {
public:
    const char* scan(const char* p, const char* end);
    bool finish(DecimalText& text) const;

private:
    enum class Phase : std::uint8_t { Sign, Whole, Fraction, AfterMantissa, Exponent, Broken };
    const char* takeDigits(const char* p, const char* end, std::int64_t& count);

    Phase phase_ = Phase::Sign;
    bool minus_ = false;
    bool point_ = false;
    std::int64_t wholeDigits_ = 0;
    std::int64_t fractionDigits_ = 0;
    DecimalDigits digits_;
    IntegerTokenScanner exponent_;
};

// The value of a real's text in the 64-bit-significand arithmetic, each
// operation rounded to nearest: the digit integer scaled by the rounded
// 10^4096 while |k| exceeds 4096, then by 10^|k|, the sign last. Infinite
// when beyond the extended range (not a number, for the reader); zero when
// below it.
long double decimalValue(const DecimalText& text);

}  // namespace numbers

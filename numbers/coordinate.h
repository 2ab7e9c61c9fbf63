#pragma once
// Coordinate: an angle or a height as a record holds it. Either its stored
// value (SixByteReal), or, for a short token whose six-decimal text is the
// token's own digits, that text, from which the stored value is worked out
// only where it is asked for (a range warning, a transformation).
//
// Why the digits may be copied. A token of at most six decimals and no
// exponent is v = D / 10^d with d <= 6 and D an integer below 2^63, exact.
// Reading it takes D / 10^d rounded once to the 64-bit significand, q (the
// scanners' decimalValue; the quotient store gives the same bits); the store
// rule keeps q's 40 leading bits and adds one unit of the 40th when the 41st
// is set. With 2^e <= |q| < 2^(e+1):
//     |q - v| <= 2^(e-64)              (half a unit of the 64th bit)
//     |s - q| <= 2^(e-40)              (the 41st bit decides, the rest is
//                                       cut: at most half a unit of the 40th)
// The text is s * 10^6 rounded to an integer (exactly, on integers: the 40
// significant bits times 10^6 stay below 2^60) and written with six
// decimals. It is the token's digits when |s * 10^6 - v * 10^6| < 1/2, where
// v * 10^6 is an integer, so whatever the rounding of ties. For |v| < 2^20,
// q stays below 2^20 (a unit of its 64th bit, 2^-44, is far below the
// distance 10^-6 from v to 2^20), so e <= 19 and
//     10^6 * |s - v| <= 10^6 * (2^-21 + 2^-45) < 0.4769 < 1/2.
// From 2^20 on a unit of the 40th bit is 2^-19, more than 10^-6: the stored
// values are sparser than the six-decimal tokens, and some lose their
// digits (1048576.000001 is held as 1048576.0000019...). So the digits are
// copied for magnitudes below 2^20 (a whole part up to 1048575), and every
// other token (more decimals, an exponent, an angle composed of parts) has
// its text made from the stored value.
//
// The text so copied is normalised as the text of the stored value is: the
// whole part without leading zeros, "0" when it has no digits; the point
// and six decimals, zeros filling; "-" for a negative value, none for zero
// (a zero, with or without its minus, stores as zero; any other token of
// six decimals is at least 10^-6 and keeps its sign).

#include <bit>
#include <cstdint>
#include <cstring>

#include "numbers/always_inline.h"
#include "numbers/eight_digits.h"
#include "numbers/quick_token.h"
#include "numbers/quotient_store.h"
#include "numbers/six_byte_real.h"

namespace numbers {

class Coordinate {
public:
    constexpr Coordinate() = default;
    // A stored value, whose text is made from it.
    constexpr Coordinate(SixByteReal value) : lead_(value.packed()) {}  // NOLINT: a stored value is a coordinate

    // The text of a short token, in two words of up to eight bytes each:
    // the sign and the whole digits (`leadLength` bytes, 1 to 8), then the
    // point and six decimals, in seven bytes (the eighth zero). Made by
    // quickCoordinate.
    static Coordinate fromSixDecimalText(std::uint64_t lead, int leadLength, std::uint64_t pointAndDecimals) {
        Coordinate c;
        c.lead_ = lead;
        c.decimals_ = pointAndDecimals | (std::uint64_t(leadLength) << 56);
        return c;
    }

    // The text is the token's digits (the point is its first byte).
    bool holdsText() const { return (decimals_ & 0xFF) == '.'; }

    // The stored value: as stored, or worked out from the text, whose value
    // is the token's (whole digits and six decimals over 10^6).
    SixByteReal value() const {
        if (!holdsText()) return SixByteReal::fromPackedBits(lead_);
        const bool minus = textIsNegative();
        const std::uint64_t millionths = textMillionths();
        if (millionths == 0) return SixByteReal{};
        return storeQuotient(millionths, 6, minus);
    }

    // Whether the stored value lies within -bound..bound, the bounds
    // included, for a whole bound below 2^20. A text is decided by its
    // digits, without the store: its stored value lies closer to the token
    // than half a millionth, so on the same side of the bound, and a token
    // that is the bound itself stores exactly.
    bool withinMagnitude(std::uint32_t bound) const {
        if (holdsText()) return textMillionths() <= std::uint64_t(bound) * 1'000'000;
        const long double stored = value().toLongDouble();
        return stored >= -static_cast<long double>(bound) && stored <= bound;
    }
    long double toLongDouble() const { return value().toLongDouble(); }
    // The stored value as a double, exactly; for a text, without the
    // quotient's 64 bits where the double's own quotient decides it
    // (storedMillionths, below).
    double toDouble() const;

    // Writes the text held: eight bytes and eight, so up to two bytes past
    // its end are written over.
    NUMBERS_ALWAYS_INLINE char* copyText(char* out) const {
        std::memcpy(out, &lead_, 8);
        out += leadLength();
        std::memcpy(out, &decimals_, 8);
        return out + 7;
    }

    // Equal values: a text and a stored value are equal when the text's
    // value stores as that value.
    friend bool operator==(const Coordinate& a, const Coordinate& b) { return a.value() == b.value(); }

private:
    int leadLength() const { return int(decimals_ >> 56); }
    bool textIsNegative() const { return (lead_ & 0xFF) == '-'; }
    // A text's magnitude in millionths: its whole digits and six decimals.
    std::uint64_t textMillionths() const {
        const bool minus = textIsNegative();
        const std::uint64_t whole = valueOfDigits(lead_ >> (8 * int(minus)), leadLength() - int(minus));
        return whole * 1'000'000 + valueOfDigits(decimals_ >> 8, 6);
    }

    std::uint64_t lead_ = 0;      // the packed SixByteReal, or the sign and whole digits
    std::uint64_t decimals_ = 0;  // 0, or the point, six decimals and the lead's length
};

namespace detail {

// The stored value of a text's millionths m over 10^6 (m below 2^20 * 10^6,
// so a double's integer), as a double. The store rule takes m / 10^6 rounded
// once to 64 bits, q64, keeps its 40 leading bits and adds a unit of the
// 40th where the 41st is set: the result changes only where the value
// crosses a half unit of the 40th bit, H = (k + 1/2) 2^(e-39) for the
// leading bit 2^e, which has 41 significant bits and so is a double. The
// double quotient q53 = m / 1e6 (both exact, one division rounded to the
// nearest) lies within half its last unit, 2^(e-53), of the value v; q64
// within 2^(e-64). Where q53 is not such an H, every H is a whole unit of
// q53 away from it, so v lies on q53's side of each, at least 2^(e-53) from
// it, and q64 with it: the rule gives the same 40 bits from q53 as from q64,
// which are q53's rounded at its 41st bit (a carry out of the fraction goes
// into the exponent, as the rule's does). Where q53 is an H (its 13 bits
// below the 40th are a one and twelve zeros, one quotient in 8 192), the
// 64-bit quotient decides.
inline double storedMillionths(std::uint64_t millionths) {
    constexpr std::uint64_t kBelowForty = (std::uint64_t(1) << 13) - 1;  // a double's last 13 fraction bits
    constexpr std::uint64_t kHalfUnit = std::uint64_t(1) << 12;           // the 41st significant bit
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(double(millionths) / 1e6);
    if ((bits & kBelowForty) == kHalfUnit) return storeQuotient(millionths, 6, false).toDouble();
    return std::bit_cast<double>((bits + kHalfUnit) & ~kBelowForty);
}

}  // namespace detail

inline double Coordinate::toDouble() const {
    if (!holdsText()) return SixByteReal::fromPacked(lead_).toDouble();
    const std::uint64_t millionths = textMillionths();
    if (millionths == 0) return 0.0;
    // The rule rounds the magnitude: the sign goes on after.
    const double magnitude = detail::storedMillionths(millionths);
    return textIsNegative() ? -magnitude : magnitude;
}

namespace detail {

// The first n (0 to 7) bytes of a word.
NUMBERS_ALWAYS_INLINE std::uint64_t firstBytes(std::uint64_t word, int n) {
    return word & ((std::uint64_t(1) << (8 * n)) - 1);
}

inline constexpr std::uint64_t kSixZeros = 0x303030303030ULL;
inline constexpr std::uint64_t kWholeBelow = std::uint64_t(1) << 20;  // the bound proven above

// The whole digits' text without leading zeros, keeping the last, and its
// length; "0" for none.
NUMBERS_ALWAYS_INLINE std::uint64_t wholeText(const QuickReal& real, int& length) {
    length = real.wholeDigits;
    if (length > 1 && (real.wholeBytes & 0xFF) == '0') {
        const std::uint64_t zeros = real.wholeBytes ^ 0x3030303030303030ULL;
        const int leading = __builtin_ctzll(zeros | (std::uint64_t(1) << 63)) >> 3;  // below 8
        const int dropped = leading < length - 1 ? leading : length - 1;
        length -= dropped;
        return firstBytes(real.wholeBytes >> (8 * dropped), length);
    }
    if (length == 0) {
        length = 1;
        return '0';
    }
    return firstBytes(real.wholeBytes, length);
}

}  // namespace detail

// A short token (numbers/quick_token.h) as a coordinate: its own digits as
// the text where they are the stored value's text, else its stored value.
// Seven whole digits may pass the bound; six never do (10^6 < 2^20).
NUMBERS_ALWAYS_INLINE Coordinate quickCoordinate(const QuickReal& real) {
    if (real.decimals == 7) return Coordinate(storeSevenDecimals(real));
    if (real.wholeDigits == 7 && real.whole() >= detail::kWholeBelow) return Coordinate(storeQuickReal(real));
    int leadLength;
    std::uint64_t lead = detail::wholeText(real, leadLength);
    // A whole part that begins with a digit other than 0 is no zero (one of
    // no digits begins with the point).
    if (real.minus && ((real.wholeBytes & 0xFF) - '1' < 9 || !real.isZero())) {
        lead = (lead << 8) | '-';
        ++leadLength;
    }
    const std::uint64_t kept = (std::uint64_t(1) << (8 * real.decimals)) - 1;
    const std::uint64_t decimals = (real.fractionBytes & kept) | (detail::kSixZeros & ~kept);
    return Coordinate::fromSixDecimalText(lead, leadLength, '.' | (decimals << 8));
}

}  // namespace numbers

#pragma once
// The fast forms of the integer and real token syntaxes (numbers/
// decimal_token.h holds the plain ones, the scanners): the common shapes of
// a list's tokens read straight from a buffer, whole. Anything else they
// leave, returning nullptr, for the scanners to decide; where they do read a
// token, they give what its scanner gives.
//
// The buffer's contract: eight bytes can be read wherever a token starts,
// and a token taken here is ended by a byte from 0 to 32 within the buffer.
// A reader puts a byte after what it read that is no separator, digit, sign
// or point: every loop here ends at it, and a token that reaches it is not
// ended by a separator, so it is left.

#include <cstddef>
#include <cstdint>

#include "numbers/always_inline.h"
#include "numbers/eight_digits.h"
#include "numbers/record_id.h"

namespace numbers {

NUMBERS_ALWAYS_INLINE bool quickEndsToken(char c) { return static_cast<unsigned char>(c) <= ' '; }

// [+|-] one to seven decimal digits: ids and counts of every list that is
// not absurd. A minus negates. Returns where the token ends.
NUMBERS_ALWAYS_INLINE const char* quickInteger(const char* p, std::int32_t& value) {
    const bool minus = *p == '-';
    p += minus || *p == '+';
    const std::uint64_t chunk = eightBytes(p);
    const int n = digitsAtStart(chunk);
    if (n == 0 || n == 8 || !quickEndsToken(p[n])) return nullptr;
    const std::uint32_t bits = std::uint32_t(valueOfDigits(chunk, n));
    value = static_cast<std::int32_t>(minus ? ~bits + 1 : bits);
    return p + n;
}

// The same token as a record's id: its digits kept as its text where they
// are the value's (numbers/record_id.h), else its value.
NUMBERS_ALWAYS_INLINE const char* quickInteger(const char* p, RecordId& id) {
    const unsigned char first = static_cast<unsigned char>(*p);
    const bool minus = first == '-';
    p += minus || first == '+';
    const std::uint64_t chunk = eightBytes(p);
    const int n = digitsAtStart(chunk);
    if (n == 0 || n == 8 || !quickEndsToken(p[n])) return nullptr;
    if (unsigned(first - '1') < 9u || (first == '0' && n == 1)) {
        id = RecordId::fromDigits(chunk, n);
    } else {
        const std::uint32_t bits = std::uint32_t(valueOfDigits(chunk, n));
        id = RecordId(static_cast<std::int32_t>(minus ? ~bits + 1 : bits));
    }
    return p + n;
}

// [+|-] up to seven digits [ "." up to seven digits ], at least one digit,
// no exponent, as the bytes read: the digits before the point and after it,
// each in one word with their count. Their value as one integer (below
// 10^14, and so exact) is worked out only where it is asked for: a text
// copied from the bytes needs none (numbers/coordinate.h). Its value is
// below 10^7, so it can always be stored.
namespace detail {
inline constexpr std::uint64_t kQuickTens[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
}  // namespace detail

struct QuickReal {
    std::uint64_t wholeBytes;     // eight bytes from the first digit before the point
    std::uint64_t fractionBytes;  // eight bytes after the point; 0 without one
    std::int8_t wholeDigits;      // 0 to 7
    std::int8_t decimals;         // 0 to 7
    bool minus;

    std::uint64_t whole() const { return valueOfDigits(wholeBytes, wholeDigits); }
    // The digits before and after the point as one integer.
    std::uint64_t magnitude() const {
        return whole() * detail::kQuickTens[decimals] + valueOfDigits(fractionBytes, decimals);
    }
    // Whether any digit is not 0: a zero, with or without its minus, stores
    // as zero.
    bool isZero() const {
        constexpr std::uint64_t kZeros = 0x3030303030303030ULL;
        const std::uint64_t wholeMask = (std::uint64_t(1) << (8 * wholeDigits)) - 1;
        const std::uint64_t fractionMask = (std::uint64_t(1) << (8 * decimals)) - 1;
        return (((wholeBytes ^ kZeros) & wholeMask) | ((fractionBytes ^ kZeros) & fractionMask)) == 0;
    }
};

NUMBERS_ALWAYS_INLINE const char* quickReal(const char* p, QuickReal& real) {
    const bool minus = *p == '-';
    p += minus || *p == '+';
    // The whole part, up to seven digits, and the decimals, up to seven,
    // each eight bytes at a time.
    const std::uint64_t wholeBytes = eightBytes(p);
    const int w = digitsAtStart(wholeBytes);
    if (w == 8) return nullptr;
    std::uint64_t fraction = 0;
    int decimals = 0;
    p += w;
    if (*p == '.') {
        fraction = eightBytes(p + 1);
        decimals = digitsAtStart(fraction);
        p += 1 + decimals;
        if (decimals == 8 || !quickEndsToken(*p)) return nullptr;
    } else if (!quickEndsToken(*p)) {
        return nullptr;
    }
    if (w + decimals == 0) return nullptr;
    real.wholeBytes = wholeBytes;
    real.fractionBytes = fraction;
    real.wholeDigits = std::int8_t(w);
    real.decimals = std::int8_t(decimals);
    real.minus = minus;
    return p;
}

// The same syntax for a part of an angle of forms 2 and 3, whose value is
// always needed (it is composed): the digits as one integer at once, the
// whole part digit by digit, as short as minutes and seconds are. It takes
// exactly the tokens quickReal takes, with the same digits.
struct QuickDigits {
    std::uint64_t magnitude;  // the digits before and after the point as one integer
    int decimals;
    bool minus;
};

NUMBERS_ALWAYS_INLINE const char* quickDigits(const char* p, QuickDigits& part) {
    const bool minus = *p == '-';
    p += minus || *p == '+';
    const char* const first = p;
    std::uint64_t digits = 0;
    for (unsigned d; (d = unsigned(static_cast<unsigned char>(*p)) - '0') <= 9; ++p) digits = digits * 10 + d;
    int decimals = 0;
    const std::ptrdiff_t w = p - first;
    if (*p == '.') {
        const std::uint64_t fraction = eightBytes(p + 1);
        decimals = digitsAtStart(fraction);
        if (decimals == 8 || !quickEndsToken(p[1 + decimals])) return nullptr;
        digits = digits * detail::kQuickTens[decimals] + valueOfDigits(fraction, decimals);
        p += 1 + decimals;
    } else if (!quickEndsToken(*p)) {
        return nullptr;
    }
    if (w + decimals == 0 || w > 7) return nullptr;
    part.magnitude = digits;
    part.decimals = decimals;
    part.minus = minus;
    return p;
}

}  // namespace numbers

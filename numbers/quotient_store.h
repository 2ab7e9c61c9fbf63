#pragma once
// The stored value of a short decimal number (numbers/quick_token.h) on
// integers: the digit integer over 10^decimals, from the quotient's leading
// bits (numbers/quotient_bits.h), without the coprocessor's division. Its
// plain form is decimalValue and toSixByteReal; both give the same bits.

#include <cstdint>

#include "numbers/always_inline.h"
#include "numbers/powers_of_ten.h"
#include "numbers/quick_token.h"
#include "numbers/quotient_bits.h"
#include "numbers/six_byte_real.h"

namespace numbers {

// As decimalValue works it out: the digit integer, exact, then one division
// by the exact power of ten, rounded once. The sign goes first here, which
// rounds to the same magnitude. The value lies within 10^-7 to 10^7.
NUMBERS_ALWAYS_INLINE SixByteReal storeByDivision(std::uint64_t magnitude, int decimals, bool minus) {
    long double value = static_cast<long double>(magnitude) / powerOfTen(decimals);
    return toSixByteRealWithinRange(minus ? -value : value);
}

// The same stored value from the quotient's leading bits: they are the
// first 64 bits of the exact quotient or up to two units above, and rounded
// to 64 bits the quotient is one of those or one more. The store rule keeps
// the 41 leading bits of the rounded value only: when the 23 bits below them
// are from 2 to 2^23 - 2, every candidate shares them, and the bits give the
// stored value. Otherwise (about one quotient in two million) the division
// decides. For 1 <= magnitude < 10^14 and 0 <= decimals <= 7.
NUMBERS_ALWAYS_INLINE SixByteReal storeQuotient(std::uint64_t magnitude, int decimals, bool minus) {
    if (decimals == 0) {
        // A whole number below 2^47 is its own significand.
        const int length = 64 - __builtin_clzll(magnitude);
        return storeSignificand(magnitude << (64 - length), length - 1, minus);
    }
    const QuotientBits q = quotientByPowerOfTen(magnitude, decimals);
    const std::uint64_t below = q.bits & 0x7FFFFF;
    if (below < 2 || below > 0x7FFFFE) return storeByDivision(magnitude, decimals, minus);
    return storeSignificand(q.bits, q.exponent, minus);
}

// A short token's stored value; a zero, with or without its minus, stores
// as zero.
NUMBERS_ALWAYS_INLINE SixByteReal storeQuickReal(const QuickReal& real) {
    const std::uint64_t magnitude = real.magnitude();
    if (magnitude == 0) return SixByteReal{};
    return storeQuotient(magnitude, real.decimals, real.minus);
}

// The same for a token of seven decimals, the most a short token has: the
// power of ten known here, its reciprocal and its bits are constants.
NUMBERS_ALWAYS_INLINE SixByteReal storeSevenDecimals(const QuickReal& real) {
    const std::uint64_t whole = real.wholeDigits <= 4 ? valueOfFewDigits(real.wholeBytes, real.wholeDigits) : real.whole();
    const std::uint64_t magnitude = whole * 10'000'000 + valueOfDigits(real.fractionBytes, 7);
    if (magnitude == 0) return SixByteReal{};
    return storeQuotient(magnitude, 7, real.minus);
}

// A short token's stored magnitude as a long double, exact: a whole number
// (below 10^7) is stored exactly; any other goes through the store rule,
// whose 40 bits the 64-bit significand holds.
NUMBERS_ALWAYS_INLINE long double storedMagnitude(std::uint64_t magnitude, int decimals) {
    if (decimals == 0) return static_cast<long double>(std::int64_t(magnitude));  // below 10^7
    if (magnitude == 0) return 0.0L;
    return storeQuotient(magnitude, decimals, false).toLongDouble();
}
NUMBERS_ALWAYS_INLINE long double storedMagnitude(const QuickReal& real) {
    return storedMagnitude(real.magnitude(), real.decimals);
}
NUMBERS_ALWAYS_INLINE long double storedMagnitude(const QuickDigits& part) {
    return storedMagnitude(part.magnitude, part.decimals);
}
NUMBERS_ALWAYS_INLINE SixByteReal storeQuickDigits(const QuickDigits& part) {
    if (part.magnitude == 0) return SixByteReal{};
    return storeQuotient(part.magnitude, part.decimals, part.minus);
}

}  // namespace numbers

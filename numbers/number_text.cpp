#include "numbers/number_text.h"

#include <array>
#include <cmath>
#include <cstring>

#include "numbers/powers_of_ten.h"

namespace numbers {

namespace {

constexpr int kDigits = 18;  // significant digits formed
constexpr std::uint64_t kTenTo18 = 1000000000000000000ULL;
constexpr int kScientificFrom = 36;  // decimal exponents from here on

constexpr std::uint64_t kTens[19] = {
    1ULL,
    10ULL,
    100ULL,
    1000ULL,
    10000ULL,
    100000ULL,
    1000000ULL,
    10000000ULL,
    100000000ULL,
    1000000000ULL,
    10000000000ULL,
    100000000000ULL,
    1000000000000ULL,
    10000000000000ULL,
    100000000000000ULL,
    1000000000000000ULL,
    10000000000000000ULL,
    100000000000000000ULL,
    1000000000000000000ULL,
};

using detail::kDigitPairs;

// Writes `value` (below 10^count) as exactly `count` digits, leading zeros
// included, and returns the end. Eight digits at a time go through 32-bit
// arithmetic, which is shorter work than 64-bit.
char* writeDigits(char* out, std::uint64_t value, int count) {
    char* p = out + count;
    while (p - out > 8) {
        std::uint32_t low = std::uint32_t(value % 100000000);
        value /= 100000000;
        for (int i = 0; i < 4; ++i) {
            p -= 2;
            std::memcpy(p, &kDigitPairs[2 * (low % 100)], 2);
            low /= 100;
        }
    }
    std::uint32_t rest = std::uint32_t(value);
    while (p - out >= 2) {
        p -= 2;
        std::memcpy(p, &kDigitPairs[2 * (rest % 100)], 2);
        rest /= 100;
    }
    if (p != out) *--p = char('0' + rest % 10);
    return out + count;
}

// x / 10^n and its remainder for 1 <= n <= 18, with the divisor a constant
// in each case so that the division becomes a multiplication.
std::uint64_t divideByPowerOfTen(std::uint64_t x, int n, std::uint64_t& remainder) {
    std::uint64_t q = 0;
    switch (n) {
#define CASE(k) \
    case k: q = x / kTens[k]; break;
        CASE(1) CASE(2) CASE(3) CASE(4) CASE(5) CASE(6) CASE(7) CASE(8) CASE(9)
        CASE(10) CASE(11) CASE(12) CASE(13) CASE(14) CASE(15) CASE(16) CASE(17) CASE(18)
#undef CASE
    }
    remainder = x - q * kTens[n];
    return q;
}

// floor(b * log10(2)) estimated as floor(b * 19728 / 65536): 19728/65536 =
// 0.301025..., just below log10(2) = 0.301029..., so over the six-byte range
// (b from -128 to 126) the estimate is the decimal exponent or one too low.
int estimateDecimalExponent(int b) { return (b * 19728) >> 16; }  // arithmetic shift floors

// Rounds to an integer, ties to even, for 0 <= x < 2^64: the coprocessor's
// own store as an integer, which rounds in its current mode, to nearest. It
// stores signed 64-bit integers; from 2^63 on x is an integer already and
// loses nothing when 2^63 is taken off first.
std::uint64_t roundToInteger(long double x) {
    constexpr long double kTwoTo63 = 9223372036854775808.0L;
    if (x < kTwoTo63) return static_cast<std::uint64_t>(std::llrint(x));
    return static_cast<std::uint64_t>(std::llrint(x - kTwoTo63)) + (std::uint64_t(1) << 63);
}

}  // namespace

char* detail::putLargeUnits(char* out, std::uint64_t units) {
    std::uint64_t whole = units / 1'000'000;
    const std::uint32_t fraction = std::uint32_t(units - whole * 1'000'000);
    char digits[20];
    char* p = digits + sizeof digits;
    do {
        *--p = char('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    const std::size_t length = std::size_t(digits + sizeof digits - p);
    std::memcpy(out, p, length);
    out += length;
    *out++ = '.';
    return writeDigits(out, fraction, 6);
}

// The general case of formatSixDecimals: zero and magnitudes from 2^36 take
// formatFixed; below 2^36 the value is m / 2^s with a 40-bit m, so value *
// 10^6 is m * 10^6 (below 2^60) shifted right by s, the first bit shifted
// out deciding the rounding, a half away from zero.
char* detail::formatOtherSixDecimals(char* out, numbers::SixByteReal value) {
    // Zero (exponent byte 0) and magnitudes from 2^36 (byte 165 on): one
    // comparison for both.
    const unsigned exponentByte = unsigned(value.packed() & 0xFF);
    if (exponentByte - 1 >= 164) return formatFixed(out, value, 6);
    const int s = 39 - (int(exponentByte) - 129);  // at least 4
    std::uint64_t units = 0;  // value * 10^6, rounded
    // From 61 binary places on, value * 10^6 is below a half.
    if (s <= 60) {
        const std::uint64_t scaled = value.significand() * 1'000'000;
        units = ((scaled >> (s - 1)) + 1) >> 1;
    }
    *out = '-';
    out += value.isNegative();
    if (units >= kFixedPointLimit) return putLargeUnits(out, units);
    const std::uint32_t u = std::uint32_t(units);
    const std::uint32_t whole = u / 1'000'000;
    const std::uint32_t millionths = u - whole * 1'000'000;
    const std::uint32_t thousandths = millionths / 1000;
    const std::array<char, 4>& wholeText = kDigitTexts[whole].whole;
    std::memcpy(out, wholeText.data(), 4);
    out += wholeText[3];
    *out++ = '.';
    std::memcpy(out, kDigitTexts[thousandths].three.data(), 4);
    std::memcpy(out + 3, kDigitTexts[millionths - thousandths * 1000].three.data(), 4);
    return out + 6;
}

char* detail::formatOtherInteger(char* out, std::int32_t value) {
    // Work on the magnitude as unsigned so that -2^31 needs no special case.
    std::uint32_t magnitude = static_cast<std::uint32_t>(value);
    if (value < 0) {
        *out++ = '-';
        magnitude = ~magnitude + 1;
    }
    // Two digits at a time from the right, into a buffer of the most digits.
    char digits[10];
    char* p = digits + sizeof digits;
    while (magnitude >= 100) {
        p -= 2;
        std::memcpy(p, &kDigitPairs[2 * (magnitude % 100)], 2);
        magnitude /= 100;
    }
    if (magnitude >= 10) {
        p -= 2;
        std::memcpy(p, &kDigitPairs[2 * magnitude], 2);
    } else {
        *--p = char('0' + magnitude);
    }
    const std::size_t length = std::size_t(digits + sizeof digits - p);
    std::memcpy(out, p, length);
    return out + length;
}

char* formatFixed(char* out, numbers::SixByteReal value, int decimals) {
    if (value.isZero()) {
        *out++ = '0';
        if (decimals > 0) {
            *out++ = '.';
            std::memset(out, '0', std::size_t(decimals));
            out += decimals;
        }
        return out;
    }

    // The 18 leading decimal digits: magnitude * 10^(17 - e), rounded to an
    // integer with ties to even, all in the 64-bit significand.
    const long double magnitude = std::fabs(value.toLongDouble());
    int e = estimateDecimalExponent(value.binaryExponent());
    const int n = 17 - e;
    const long double scaled =
        n >= 0 ? magnitude * numbers::powerOfTen(n) : magnitude / numbers::powerOfTen(-n);
    std::uint64_t leading = roundToInteger(scaled);
    if (leading >= kTenTo18) {
        // The estimate was one too low: one digit too many, rounded again.
        const std::uint64_t q = leading / 10;
        const std::uint64_t r = leading % 10;
        leading = q + ((r > 5 || (r == 5 && (q & 1))) ? 1 : 0);
        ++e;
    }

    if (e >= kScientificFrom) {
        char digit[kDigits];
        writeDigits(digit, leading, kDigits);
        *out++ = value.isNegative() ? '-' : ' ';
        *out++ = digit[0];
        *out++ = '.';
        std::memcpy(out, digit + 1, kDigits - 1);
        out += kDigits - 1;
        *out++ = 'E';
        *out++ = '+';  // e is at least 36 here
        return writeDigits(out, std::uint64_t(e), 4);
    }

    // Keep k = decimals + e + 1 digits, rounding a half away from zero on the
    // digit after them; digits past the kept ones print as 0. `kept` holds
    // the kept digits as one integer of `count` digits.
    int count = decimals + e + 1;
    std::uint64_t kept;
    if (count < 0) {
        count = 0;
        kept = 0;
    } else if (count < kDigits) {
        const int dropped = kDigits - count;
        std::uint64_t remainder;
        kept = divideByPowerOfTen(leading, dropped, remainder);
        if (remainder >= kTens[dropped] / 2) {  // the next digit is 5 or more
            ++kept;
            if (kept == kTens[count]) {
                // Carried out of the first digit (or, with nothing kept, the
                // first digit itself rounded up): the single digit 1, one
                // decimal place higher.
                kept = 1;
                count = 1;
                ++e;
            }
        }
    } else {
        count = kDigits;
        kept = leading;
    }
    char digit[kDigits];
    writeDigits(digit, kept, count);

    // Copies digits [from, from + length) of the kept ones, zeros past them.
    auto copyDigits = [&](int from, int length) {
        const int available = from < count ? count - from : 0;
        const int copied = available < length ? available : length;
        if (copied > 0) std::memcpy(out, digit + from, std::size_t(copied));
        std::memset(out + copied, '0', std::size_t(length - copied));
        out += length;
    };

    if (value.isNegative()) *out++ = '-';
    int next = 0;
    if (e < 0) {
        *out++ = '0';
    } else {
        copyDigits(0, e + 1);
        next = e + 1;
    }
    if (decimals > 0) {
        *out++ = '.';
        int zeros = 0;
        if (e < -1) {
            zeros = -e - 1 < decimals ? -e - 1 : decimals;
            std::memset(out, '0', std::size_t(zeros));
            out += zeros;
        }
        copyDigits(next, decimals - zeros);
    }
    return out;
}

}  // namespace numbers

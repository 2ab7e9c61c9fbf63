#include "kml/number_text.h"

#include <array>
#include <cmath>
#include <cstring>

#include "source/powers_of_ten.h"

namespace kml {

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

// "00" to "99", so that digits go out two at a time.
constexpr auto kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = char('0' + i / 10);
        pairs[2 * i + 1] = char('0' + i % 10);
    }
    return pairs;
}();

// Writes `value` as exactly `count` digits, leading zeros included, and
// returns the end.
char* writeDigits(char* out, std::uint64_t value, int count) {
    char* p = out + count;
    while (p - out >= 2) {
        p -= 2;
        std::memcpy(p, &kDigitPairs[2 * (value % 100)], 2);
        value /= 100;
    }
    if (p != out) *--p = char('0' + value % 10);
    return out + count;
}

// floor(b * log10(2)) estimated as floor(b * 19728 / 65536): 19728/65536 =
// 0.301025..., just below log10(2) = 0.301029..., so over the six-byte range
// (b from -128 to 126) the estimate is the decimal exponent or one too low.
int estimateDecimalExponent(int b) { return (b * 19728) >> 16; }  // arithmetic shift floors

// Rounds to an integer, ties to even, for 1 <= x < 2^64. Below 2^63, adding
// 2^63 leaves no fraction bits in the 64-bit significand, so the sum rounds
// to the nearest integer; from 2^63 on x is an integer already. The integer
// is then read off the significand's bits: a plain conversion would switch
// the coprocessor's rounding mode twice per number.
std::uint64_t roundToInteger(long double x) {
    constexpr long double kTwoTo63 = 9223372036854775808.0L;
    if (x < kTwoTo63) x = (x + kTwoTo63) - kTwoTo63;
    unsigned char raw[sizeof(long double)];
    std::memcpy(raw, &x, sizeof x);
    std::uint64_t significand;
    std::memcpy(&significand, raw, 8);
    const int leadingBit = ((unsigned(raw[8]) | (unsigned(raw[9]) << 8)) & 0x7FFF) - 16383;
    return significand >> (63 - leadingBit);
}

}  // namespace

char* formatInteger(char* out, std::int32_t value) {
    // Work on the magnitude as unsigned so that -2^31 needs no special case.
    std::uint32_t magnitude = static_cast<std::uint32_t>(value);
    if (value < 0) {
        *out++ = '-';
        magnitude = ~magnitude + 1;
    }
    int count = 1;
    while (count < 10 && magnitude >= kTens[count]) ++count;
    return writeDigits(out, magnitude, count);
}

char* formatFixed(char* out, source::SixByteReal value, int decimals) {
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
        n >= 0 ? magnitude * source::powerOfTen(n) : magnitude / source::powerOfTen(-n);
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
        const std::uint64_t unit = kTens[kDigits - count];
        kept = leading / unit;
        if (leading % unit >= unit / 2) {  // the next digit is 5 or more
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

}  // namespace kml

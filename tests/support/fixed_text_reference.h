#pragma once
// The fixed-point text worked out step by step, digit by digit, as the
// plainest reading of the rules: the program's own formatFixed takes
// shortcuts for speed and must give the very same bytes.

#include <cmath>
#include <cstdint>

#include "numbers/powers_of_ten.h"
#include "numbers/six_byte_real.h"

namespace testing_support {

constexpr int kDigits = 18;
constexpr std::uint64_t kTenTo18 = 1000000000000000000ULL;
constexpr int kScientificFrom = 36;

inline char* referenceFormatFixed(char* out, numbers::SixByteReal value, int decimals) {
    if (value.isZero()) {
        *out++ = '0';
        if (decimals > 0) {
            *out++ = '.';
            for (int i = 0; i < decimals; ++i) *out++ = '0';
        }
        return out;
    }

    // The 18 leading decimal digits: magnitude * 10^(17 - e), rounded to an
    // integer with ties to even, all in the 64-bit significand.
    const long double magnitude = std::fabs(value.toLongDouble());
    int e = (value.binaryExponent() * 19728) >> 16;
    const int n = 17 - e;
    const long double scaled =
        n >= 0 ? magnitude * numbers::powerOfTen(n) : magnitude / numbers::powerOfTen(-n);
    std::uint64_t leading = static_cast<std::uint64_t>(std::nearbyint(scaled));
    if (leading >= kTenTo18) {
        // The estimate was one too low: one digit too many, rounded again.
        const std::uint64_t q = leading / 10;
        const std::uint64_t r = leading % 10;
        leading = q + ((r > 5 || (r == 5 && (q & 1))) ? 1 : 0);
        ++e;
    }
    char digit[kDigits];
    for (int i = kDigits - 1; i >= 0; --i) {
        digit[i] = char('0' + leading % 10);
        leading /= 10;
    }

    if (e >= kScientificFrom) {
        *out++ = value.isNegative() ? '-' : ' ';
        *out++ = digit[0];
        *out++ = '.';
        for (int i = 1; i < kDigits; ++i) *out++ = digit[i];
        *out++ = 'E';
        *out++ = e < 0 ? '-' : '+';
        int a = e < 0 ? -e : e;
        for (int div = 1000; div != 0; div /= 10) *out++ = char('0' + a / div % 10);
        return out;
    }

    // Keep k = decimals + e + 1 digits, rounding a half away from zero on the
    // digit after them; digits past the kept ones print as 0.
    int kept = decimals + e + 1;
    if (kept < 0) {
        kept = 0;
    } else if (kept < kDigits) {
        if (digit[kept] >= '5') {
            int i = kept - 1;
            while (i >= 0 && digit[i] == '9') digit[i--] = '0';
            if (i >= 0) {
                ++digit[i];
            } else {
                // Carried out of the first digit (or, with nothing kept, the
                // first digit itself rounded up): the single digit 1, one
                // decimal place higher.
                digit[0] = '1';
                kept = 1;
                ++e;
            }
        }
    } else {
        kept = kDigits;
    }
    auto digitAt = [&](int i) { return i < kept ? digit[i] : '0'; };

    if (value.isNegative()) *out++ = '-';
    int next = 0;
    if (e < 0) {
        *out++ = '0';
    } else {
        for (; next <= e; ++next) *out++ = digitAt(next);
    }
    if (decimals > 0) {
        *out++ = '.';
        int written = 0;
        if (e < -1) {
            const int zeros = -e - 1 < decimals ? -e - 1 : decimals;
            for (; written < zeros; ++written) *out++ = '0';
        }
        for (; written < decimals; ++written) *out++ = digitAt(next++);
    }
    return out;
}

}  // namespace testing_support

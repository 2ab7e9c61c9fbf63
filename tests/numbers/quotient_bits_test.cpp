// The quotient's leading bits on integers, against the exact quotient: for
// every digit integer a list's fast path can give (below 10^14) and every
// count of decimals, the bits are the exact quotient's first 64 bits or up
// to two units above, never below, at the exponent of its leading bit; or,
// where the product crossed a power of two the quotient stays below, 2^63 at
// the exponent one up. Digit integers of every length are drawn, with the
// ends of the range and the quotients just below powers of two on purpose.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "numbers/quotient_bits.h"
#include "support/exact_arithmetic.h"

namespace {

using u128 = unsigned __int128;

struct Exact {
    std::uint64_t first;  // the first 64 bits, truncated
    int exponent;         // the power of two of the leading bit
};

// digits / 10^k exactly: the digits moved up to bit 126, divided, and the
// quotient's first 64 bits taken (at least 102 bits were formed).
Exact exactQuotient(std::uint64_t digits, int decimals) {
    u128 power = 1;
    for (int i = 0; i < decimals; ++i) power *= 10;
    const int length = 64 - __builtin_clzll(digits);
    const u128 q = (u128(digits) << (127 - length)) / power;
    int bits = 0;
    for (u128 t = q; t != 0; t >>= 1) ++bits;
    return Exact{std::uint64_t(q >> (bits - 64)), (bits - 1) + (length - 127)};
}

std::string describe(std::uint64_t digits, int decimals) {
    return std::to_string(digits) + " / 10^" + std::to_string(decimals);
}

TEST(QuotientBits, AtMostTwoUnitsAboveTheExactQuotient) {
    exact::Random random(exact::testSeed() ^ 0x9071);
    constexpr std::uint64_t kLargest = 100'000'000'000'000ULL;  // 10^14
    long checked = 0;
    for (int i = 0; i < 4'000'000; ++i) {
        const int decimals = 1 + int(random.below(7));
        std::uint64_t digits;
        switch (random.below(4)) {
        case 0: digits = 1 + random.below(1000); break;                        // short
        case 1: digits = kLargest - 1 - random.below(1000); break;             // the longest
        case 2: {
            // Just below a power of two times 10^k: quotients just below 2^n.
            std::uint64_t power = 1;
            for (int k = 0; k < decimals; ++k) power *= 10;
            const int n = int(random.below(40));
            const u128 edge = (u128(1) << n) * power;
            if (edge >= kLargest || edge < 4) continue;
            digits = std::uint64_t(edge) - random.below(3);
            break;
        }
        default: {
            const int length = 1 + int(random.below(46));  // bits
            digits = (random.bits() >> (64 - length)) | (std::uint64_t(1) << (length - 1));
            if (digits >= kLargest) continue;
        }
        }
        const numbers::QuotientBits q = numbers::quotientByPowerOfTen(digits, decimals);
        const Exact e = exactQuotient(digits, decimals);
        ++checked;
        ASSERT_EQ(q.exponent, e.exponent) << describe(digits, decimals);
        ASSERT_TRUE(q.bits >= e.first && q.bits - e.first <= 2)
            << describe(digits, decimals) << ": bits " << q.bits << ", exact " << e.first;
    }
    EXPECT_GT(checked, 3'000'000);
}

}  // namespace

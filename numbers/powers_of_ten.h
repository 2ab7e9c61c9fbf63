#pragma once
// Powers of ten in the 64-bit-significand arithmetic, shared by reading
// numbers and by forming the digits of fixed-point texts, so that both sides
// agree to the last bit.
//
// 10^n is the exact 10^(n mod 8) times the correctly rounded 10^8, 10^16,
// 10^32, ... 10^4096 for the set bits of n div 8, multiplied in ascending
// order, each product rounded to nearest. The table is worked out by the
// compiler, whose constant arithmetic on long double rounds as the hardware
// does (a test holds the two against each other).

#include <array>

namespace numbers {

inline constexpr int kMaxPowerOfTen = 4096;

namespace detail {

// 10^0 .. 10^7 are exact in any binary format with 24 or more bits.
inline constexpr long double kExactPowers[8] = {1e0L, 1e1L, 1e2L, 1e3L, 1e4L, 1e5L, 1e6L, 1e7L};

// 10^(8 * 2^i): each decimal literal is rounded correctly to the 64-bit
// significand. 10^8 and 10^16 are exact (5^16 < 2^64); from 10^32 on they
// are the nearest extended values.
inline constexpr long double kRoundedPowers[10] = {1e8L,   1e16L,  1e32L,   1e64L,   1e128L,
                                                   1e256L, 1e512L, 1e1024L, 1e2048L, 1e4096L};

constexpr long double combinedPowerOfTen(int n) {
    long double p = kExactPowers[n % 8];
    int high = n / 8;
    for (int i = 0; high != 0; ++i, high >>= 1)
        if (high & 1) p *= kRoundedPowers[i];
    return p;
}

constexpr std::array<long double, kMaxPowerOfTen + 1> buildPowersOfTen() {
    std::array<long double, kMaxPowerOfTen + 1> table{};
    for (int n = 0; n <= kMaxPowerOfTen; ++n) table[n] = combinedPowerOfTen(n);
    return table;
}

inline constexpr std::array<long double, kMaxPowerOfTen + 1> kPowersOfTen = buildPowersOfTen();

}  // namespace detail

// 10^n for 0 <= n <= 4096.
inline long double powerOfTen(int n) { return detail::kPowersOfTen[n]; }

}  // namespace numbers

#pragma once
// Powers of ten in the 64-bit-significand arithmetic, shared by reading
// numbers and by forming the digits of fixed-point texts, so that both sides
// agree to the last bit.
//
// 10^n is the exact 10^(n mod 8) times the correctly rounded 10^8, 10^16,
// 10^32, ... 10^4096 for the set bits of n div 8, multiplied in ascending
// order, each product rounded to nearest.

namespace source {

inline constexpr int kMaxPowerOfTen = 4096;

// 10^n for 0 <= n <= 4096.
long double powerOfTen(int n);

// The correctly rounded 10^(8 * 2^i), i = 0..9, that powerOfTen combines.
long double roundedPowerOfTen(int i);

}  // namespace source

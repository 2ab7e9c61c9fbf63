#pragma once
// The number texts of the documents and of the console count. Both write into
// the caller's buffer and return the end of what they wrote; nothing is
// allocated per number.

#include <cstdint>

#include "numbers/six_byte_real.h"

namespace numbers {

// Room enough for any text below: sign, 36 integer digits, point, 18 decimals.
inline constexpr int kNumberTextCapacity = 64;

// Decimal digits without leading zeros, "-" before a negative value.
char* formatInteger(char* out, std::int32_t value);

// Fixed-point text with `decimals` (0..18) decimal digits; the documents pass
// 6. Below 10^11 in magnitude this is the exact stored value rounded to that
// many decimals, a half away from zero; from 10^36 on it is the scientific
// form " d.ddddddddddddddddE+dddd".
char* formatFixed(char* out, numbers::SixByteReal value, int decimals);

}  // namespace numbers

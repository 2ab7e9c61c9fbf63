#pragma once
// Eight bytes of a number's text looked at together, in one 64-bit integer:
// where its digits end, and their value. This is the well-known SWAR ("SIMD
// within a register") eight-digit parse: each byte is tested as a lane of the
// word, and the digits are combined as pairs, fours and the eight, each step
// one multiplication, instead of one multiplication per digit.

#include <cstdint>
#include <cstring>

#include "numbers/always_inline.h"

namespace numbers {

// Eight bytes at `p` as one little-endian integer, so the first byte is the
// lowest; the caller sees to it that all eight may be read.
NUMBERS_ALWAYS_INLINE std::uint64_t eightBytes(const char* p) {
    std::uint64_t chunk;
    std::memcpy(&chunk, p, 8);
    return chunk;
}

// Where the first byte of `chunk` that is not a decimal digit lies: 0 to 7,
// or 8 when all eight are digits. Less '0', a digit is 0 to 9, and adding
// 0x76 leaves its high bit clear; any other byte has its high bit set after
// the one or the other. A borrow or a carry out of a byte that is not a
// digit only disturbs the bytes after it, which do not count.
NUMBERS_ALWAYS_INLINE int digitsAtStart(std::uint64_t chunk) {
    const std::uint64_t fromZero = chunk - 0x3030303030303030ULL;
    const std::uint64_t notDigit = (fromZero | (fromZero + 0x7676767676767676ULL)) & 0x8080808080808080ULL;
    return notDigit == 0 ? 8 : __builtin_ctzll(notDigit) >> 3;
}

// The value of the first n (0 to 7) bytes of `chunk`, all digits: they are
// moved to the top with zeros (leading zeros) below them, then combined as
// pairs (10 * 256 + 1), fours (100 * 65536 + 1) and the eight
// (10000 * 2^32 + 1). The shift goes in two steps, since one by 64 (n = 0)
// is not defined.
NUMBERS_ALWAYS_INLINE std::uint64_t valueOfDigits(std::uint64_t chunk, int n) {
    std::uint64_t v = ((chunk << (56 - 8 * n)) << 8) & 0x0F0F0F0F0F0F0F0FULL;
    v = (v * 2561) >> 8;
    v = ((v & 0x00FF00FF00FF00FFULL) * 6553601) >> 16;
    return ((v & 0x0000FFFF0000FFFFULL) * 42949672960001ULL) >> 32;
}

// The same for n from 0 to 4, as most whole parts of angles are: the pairs
// and the four on 32 bits, one step fewer.
NUMBERS_ALWAYS_INLINE std::uint32_t valueOfFewDigits(std::uint64_t chunk, int n) {
    std::uint32_t v = std::uint32_t(std::uint64_t(std::uint32_t(chunk)) << (32 - 8 * n)) & 0x0F0F0F0FU;
    v = (v * 2561) >> 8;
    return ((v & 0x00FF00FFU) * 6553601) >> 16;
}

// Byte i (0 to 7) of `chunk`.
NUMBERS_ALWAYS_INLINE unsigned byteOf(std::uint64_t chunk, int i) { return unsigned(chunk >> (8 * i)) & 0xFF; }

}  // namespace numbers

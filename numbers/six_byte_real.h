#pragma once
// SixByteReal: the 48-bit real in which every angle read or composed is held.
//
//   byte 0      exponent, biased by 129; 0 means the value zero
//   bytes 1..5  39 fraction bits under an implied leading 1, least
//               significant byte first; bit 7 of byte 5 is the sign
//
// So 40 significant bits, nonzero magnitudes from 2^-128 (about 2.9e-39) to
// (2 - 2^-39) * 2^126 (about 1.7e38). Nothing else touches these bits.

#include <array>
#include <cstdint>

#include "errors/run_error.h"

namespace numbers {

class SixByteReal {
public:
    constexpr SixByteReal() = default;

    static constexpr SixByteReal fromBytes(std::array<std::uint8_t, 6> bytes) {
        std::uint64_t packed = 0;
        for (int i = 5; i >= 0; --i) packed = (packed << 8) | bytes[i];
        return fromPacked(packed);
    }
    constexpr std::array<std::uint8_t, 6> bytes() const {
        std::array<std::uint8_t, 6> b{};
        for (int i = 0; i < 6; ++i) b[i] = std::uint8_t(packed_ >> (8 * i));
        return b;
    }
    // The six bytes in memory order as the low 48 bits of one integer: the
    // exponent in bits 0..7, the fraction in bits 8..46, the sign in bit 47.
    // Held so, the value lives in a register rather than in six byte stores.
    static constexpr SixByteReal fromPacked(std::uint64_t packed) {
        SixByteReal r;
        r.packed_ = packed & kPackedMask;
        return r;
    }
    constexpr std::uint64_t packed() const { return packed_; }

    constexpr bool isZero() const { return (packed_ & 0xFF) == 0; }
    constexpr bool isNegative() const { return (packed_ >> 47) & 1; }
    // The power of two of the leading bit; meaningful for nonzero values only.
    constexpr int binaryExponent() const { return int(packed_ & 0xFF) - 129; }
    // The 40 significant bits, leading 1 included; 0 for zero.
    constexpr std::uint64_t significand() const {
        if (isZero()) return 0;
        return ((packed_ >> 8) & kFractionMask) | (std::uint64_t(1) << 39);
    }

    // Exact: every six-byte value is a long double.
    long double toLongDouble() const;

    friend constexpr bool operator==(const SixByteReal&, const SixByteReal&) = default;

private:
    static constexpr std::uint64_t kPackedMask = (std::uint64_t(1) << 48) - 1;
    static constexpr std::uint64_t kFractionMask = (std::uint64_t(1) << 39) - 1;
    std::uint64_t packed_ = 0;
};

// Stores a 64-bit-significand value: below 2^-128 in magnitude it becomes
// (positive) zero; otherwise the 40 leading significant bits are kept and one
// unit is added when the 41st bit is 1 (ties away from zero, lower bits not
// looked at). A magnitude of 2^127 or more after that stops with RunError 205
// at `site`.
SixByteReal toSixByteReal(long double value, errors::FailSite site);

}  // namespace numbers

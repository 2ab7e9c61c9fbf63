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

#include "convert/run_error.h"

namespace source {

class SixByteReal {
public:
    constexpr SixByteReal() = default;

    static constexpr SixByteReal fromBytes(std::array<std::uint8_t, 6> bytes) {
        SixByteReal r;
        r.bytes_ = bytes;
        return r;
    }
    constexpr const std::array<std::uint8_t, 6>& bytes() const { return bytes_; }

    constexpr bool isZero() const { return bytes_[0] == 0; }
    constexpr bool isNegative() const { return (bytes_[5] & 0x80) != 0; }
    // The power of two of the leading bit; meaningful for nonzero values only.
    constexpr int binaryExponent() const { return int(bytes_[0]) - 129; }
    // The 40 significant bits, leading 1 included; 0 for zero.
    constexpr std::uint64_t significand() const {
        if (isZero()) return 0;
        std::uint64_t f = std::uint64_t(bytes_[5] & 0x7F);
        for (int i = 4; i >= 1; --i) f = (f << 8) | bytes_[i];
        return f | (std::uint64_t(1) << 39);
    }

    // Exact: every six-byte value is a long double.
    long double toLongDouble() const;

    friend constexpr bool operator==(const SixByteReal&, const SixByteReal&) = default;

private:
    std::array<std::uint8_t, 6> bytes_{};
};

// Stores a 64-bit-significand value: below 2^-128 in magnitude it becomes
// (positive) zero; otherwise the 40 leading significant bits are kept and one
// unit is added when the 41st bit is 1 (ties away from zero, lower bits not
// looked at). A magnitude of 2^127 or more after that stops with RunError 205
// at `site`.
SixByteReal toSixByteReal(long double value,
                          convert::FailSite site = convert::FailSite::SourceStore);

}  // namespace source

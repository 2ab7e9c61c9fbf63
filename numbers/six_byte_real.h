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
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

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
    // The same for bits known to lie within the 48 (the store rule's own,
    // or a value's packed() kept).
    static constexpr SixByteReal fromPackedBits(std::uint64_t packed) {
        SixByteReal r;
        r.packed_ = packed;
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
        return ((packed_ << 17) >> 25) | (std::uint64_t(1) << 39);  // bits 8 to 46, the sign shifted out
    }

    // Exact: every six-byte value is a long double.
    long double toLongDouble() const;
    // Exact as well: 40 significant bits and a power of two from -128 to
    // 126 are a double's, normal; made on its bits, without the coprocessor.
    double toDouble() const;

    friend constexpr bool operator==(const SixByteReal&, const SixByteReal&) = default;

private:
    static constexpr std::uint64_t kPackedMask = (std::uint64_t(1) << 48) - 1;
    static constexpr std::uint64_t kFractionMask = (std::uint64_t(1) << 39) - 1;
    std::uint64_t packed_ = 0;
};

namespace detail {

// 2^(k - 168) for every exponent byte k: a stored value is its 40-bit
// significand, an integer, times 2^(k - 129 - 39). Every entry is exact.
inline constexpr std::array<long double, 256> kScaleOfExponentByte = [] {
    std::array<long double, 256> scale{};
    long double p = 1.0L;
    for (int i = 0; i < 168; ++i) p /= 2.0L;  // 2^-168, exact
    for (int k = 0; k < 256; ++k, p *= 2.0L) scale[k] = p;
    return scale;
}();

}  // namespace detail

inline long double SixByteReal::toLongDouble() const {
    // The 40-bit integer converts exactly and the power of two scales it
    // exactly: no rounding anywhere. Zero has a zero significand.
    const long double magnitude = static_cast<long double>(static_cast<std::int64_t>(significand())) *
                                  detail::kScaleOfExponentByte[packed() & 0xFF];
    return isNegative() ? -magnitude : magnitude;
}

inline double SixByteReal::toDouble() const {
    if (isZero()) return 0.0;
    constexpr int kDoubleBias = 1023;
    constexpr int kFractionShift = 52 - 39;  // the 39 fraction bits go to the top of the double's 52
    return std::bit_cast<double>((std::uint64_t(isNegative()) << 63) |
                                 (std::uint64_t(binaryExponent() + kDoubleBias) << 52) |
                                 (((packed_ >> 8) & kFractionMask) << kFractionShift));
}

namespace detail {

// The 80-bit extended format: a 64-bit significand with an explicit leading
// bit, then 15 exponent bits biased by 16383 and the sign. The two parts are
// read with loads of the sizes the coprocessor stored them in, 8 bytes and
// 2, so that the processor can hand the stored bytes straight on.
struct ExtendedParts {
    std::uint64_t significand;
    std::uint16_t top;  // the sign and the biased exponent
    int biasedExponent() const { return int(top & 0x7FFF); }
};

inline ExtendedParts split(long double value) {
    unsigned char raw[sizeof(long double)];
    std::memcpy(raw, &value, sizeof value);
    ExtendedParts p;
    std::memcpy(&p.significand, raw, 8);
    std::memcpy(&p.top, raw + 8, 2);
    return p;
}

inline constexpr int kExtendedBias = 16383;

// The store rule's rounding and packing, for a significand with its leading
// bit set: the 40 leading bits are kept and the 41st decides, the rest are
// not looked at, so a tie goes away from zero. A carry out of the 40 bits
// leaves them all zero below the leading one, which is implied: only the
// exponent goes up. `exponent` is the power of two of the leading bit; the
// caller has seen to it that it is at least -128 and that the rounded one
// stays below 127.
struct Kept {
    std::uint64_t bits;  // the 40 bits, leading one included, or 2^40 after a carry
    int exponent;        // after the carry
};

inline Kept keepFortyBits(std::uint64_t significand, int exponent) {
    // The 41 leading bits, plus one, halved: the 41st bit added to the 40.
    const std::uint64_t kept = ((significand >> 23) + 1) >> 1;
    return Kept{kept, exponent + int(kept >> 40)};
}

// The 39 fraction bits (below the leading one, or the carry's) moved into
// place by two shifts, without a mask.
inline SixByteReal pack(Kept kept, std::uint16_t top) {
    constexpr int kSixByteBias = 129;
    return SixByteReal::fromPackedBits(std::uint64_t(kept.exponent + kSixByteBias) | ((kept.bits << 25) >> 17) |
                                       (std::uint64_t(top >> 15) << 47));
}

}  // namespace detail

// Stores a 64-bit-significand value: below 2^-128 in magnitude it becomes
// (positive) zero; otherwise the 40 leading significant bits are kept and one
// unit is added when the 41st bit is 1 (ties away from zero, lower bits not
// looked at). A magnitude of 2^127 or more after that stops with RunError 205
// at `site`. Inline: every angle read goes through it.
inline SixByteReal toSixByteReal(long double value, errors::FailSite site) {
    constexpr int kLowestExponent = -128;   // 2^-128 is the least nonzero magnitude
    constexpr int kOverflowExponent = 127;  // 2^127 and above do not fit
    const detail::ExtendedParts p = detail::split(value);
    if (p.biasedExponent() == 0x7FFF) errors::fail(errors::kRealOverflow, site);  // infinite
    // Zero and the extended format's subnormals are far below 2^-128.
    if (p.biasedExponent() == 0 || (p.significand >> 63) == 0) return SixByteReal{};
    const int exponent = p.biasedExponent() - detail::kExtendedBias;
    if (exponent < kLowestExponent) return SixByteReal{};
    const detail::Kept kept = detail::keepFortyBits(p.significand, exponent);
    if (kept.exponent >= kOverflowExponent) errors::fail(errors::kRealOverflow, site);
    return detail::pack(kept, p.top);
}

// The same rule for a double, on its bits: a long double holds every double
// exactly (its 53 significant bits are the leading 53 of the 64, the rest
// zero), so this gives toSixByteReal's bits for the same value, without the
// coprocessor and without an exception: null where that stops with 205 (an
// infinite value, a NaN, or 2^127 and more once rounded). A double's
// subnormals, below 2^-1022, store as zero like every magnitude below 2^-128.
inline std::optional<SixByteReal> storeDouble(double value) {
    constexpr int kLowestExponent = -128;
    constexpr int kOverflowExponent = 127;
    constexpr int kDoubleBias = 1023;
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    const int biased = int((bits >> 52) & 0x7FF);
    if (biased == 0x7FF) return std::nullopt;
    const int exponent = biased - kDoubleBias;
    if (biased == 0 || exponent < kLowestExponent) return SixByteReal{};
    // The 52 fraction bits under the leading one, as the top of 64 bits.
    const std::uint64_t significand = ((bits & ((std::uint64_t(1) << 52) - 1)) | (std::uint64_t(1) << 52)) << 11;
    const detail::Kept kept = detail::keepFortyBits(significand, exponent);
    if (kept.exponent >= kOverflowExponent) return std::nullopt;
    return detail::pack(kept, std::uint16_t((bits >> 63) << 15));
}

// The same rule for a value given as its 64-bit significand (the leading
// bit set), the power of two of that bit and its sign, known to lie from
// 2^-128 up to below 2^126.
inline SixByteReal storeSignificand(std::uint64_t significand, int exponent, bool negative) {
    return detail::pack(detail::keepFortyBits(significand, exponent), std::uint16_t(negative ? 0x8000 : 0));
}

// The same rule for a value known to be nonzero, with a magnitude from
// 2^-128 up to below 2^126, where none of the tests for the ends of the
// range can apply: a reader's fast path, whose values lie within 10^-7 to
// 10^7.
inline SixByteReal toSixByteRealWithinRange(long double value) {
    const detail::ExtendedParts p = detail::split(value);
    return detail::pack(detail::keepFortyBits(p.significand, p.biasedExponent() - detail::kExtendedBias), p.top);
}

}  // namespace numbers

#include "source/six_byte_real.h"

#include <cmath>
#include <cstring>

namespace source {

namespace {

// The 80-bit extended format: a 64-bit significand with an explicit leading
// bit, then 15 exponent bits biased by 16383 and the sign.
struct ExtendedParts {
    std::uint64_t significand;
    int biasedExponent;
    bool negative;
};

ExtendedParts split(long double value) {
    unsigned char raw[sizeof(long double)];
    std::memcpy(raw, &value, sizeof value);
    ExtendedParts p{};
    std::memcpy(&p.significand, raw, 8);
    const unsigned top = unsigned(raw[8]) | (unsigned(raw[9]) << 8);
    p.biasedExponent = int(top & 0x7FFF);
    p.negative = (top & 0x8000) != 0;
    return p;
}

constexpr int kExtendedBias = 16383;
constexpr int kSixByteBias = 129;
constexpr int kLowestExponent = -128;   // 2^-128 is the least nonzero magnitude
constexpr int kOverflowExponent = 127;  // 2^127 and above do not fit
constexpr std::uint64_t kFractionMask = (std::uint64_t(1) << 39) - 1;

}  // namespace

long double SixByteReal::toLongDouble() const {
    if (isZero()) return 0.0L;
    // Put together directly: the 40 bits at the top of the 64-bit
    // significand, the exponent rebiased, the sign.
    const std::uint64_t significand64 = significand() << 24;
    const unsigned top = unsigned(binaryExponent() + kExtendedBias) | (isNegative() ? 0x8000u : 0u);
    unsigned char raw[sizeof(long double)] = {};
    std::memcpy(raw, &significand64, 8);
    raw[8] = static_cast<unsigned char>(top);
    raw[9] = static_cast<unsigned char>(top >> 8);
    long double value;
    std::memcpy(&value, raw, sizeof value);
    return value;
}

SixByteReal toSixByteReal(long double value, convert::FailSite site) {
    const ExtendedParts p = split(value);
    if (p.biasedExponent == 0x7FFF) convert::fail(convert::kRealOverflow, site);  // infinite
    // Zero and the extended format's subnormals are far below 2^-128.
    if (p.biasedExponent == 0 || (p.significand >> 63) == 0) return SixByteReal{};
    int exponent = p.biasedExponent - kExtendedBias;
    if (exponent < kLowestExponent) return SixByteReal{};

    // Keep the 40 leading bits; the 41st decides, the rest are not looked at,
    // so a tie goes away from zero.
    std::uint64_t kept = p.significand >> 24;
    if ((p.significand >> 23) & 1) {
        ++kept;
        if (kept == (std::uint64_t(1) << 40)) {
            kept >>= 1;
            ++exponent;
        }
    }
    if (exponent >= kOverflowExponent) convert::fail(convert::kRealOverflow, site);

    const std::uint64_t fraction = kept & kFractionMask;
    std::array<std::uint8_t, 6> bytes{};
    bytes[0] = std::uint8_t(exponent + kSixByteBias);
    for (int i = 1; i <= 4; ++i) bytes[i] = std::uint8_t(fraction >> (8 * (i - 1)));
    bytes[5] = std::uint8_t((fraction >> 32) & 0x7F) | (p.negative ? 0x80 : 0x00);
    return SixByteReal::fromBytes(bytes);
}

}  // namespace source

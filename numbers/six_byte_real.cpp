#include "numbers/six_byte_real.h"

#include <array>
#include <cstring>

namespace numbers {

namespace {

constexpr int kExtendedBias = 16383;
constexpr int kSixByteBias = 129;
constexpr int kLowestExponent = -128;   // 2^-128 is the least nonzero magnitude
constexpr int kOverflowExponent = 127;  // 2^127 and above do not fit
constexpr std::uint64_t kFractionMask = (std::uint64_t(1) << 39) - 1;

// The 80-bit extended format: a 64-bit significand with an explicit leading
// bit, then 15 exponent bits biased by 16383 and the sign. The two parts are
// read with loads of the sizes the coprocessor stored them in, 8 bytes and
// 2, so that the processor can hand the stored bytes straight on.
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
    std::uint16_t top;
    std::memcpy(&top, raw + 8, 2);
    p.biasedExponent = int(top & 0x7FFF);
    p.negative = (top & 0x8000) != 0;
    return p;
}

// 2^(k - 168) for every exponent byte k: a stored value is its 40-bit
// significand, an integer, times 2^(k - 129 - 39). Every entry is exact.
constexpr std::array<long double, 256> kScaleOfExponentByte = [] {
    std::array<long double, 256> scale{};
    long double p = 1.0L;
    for (int i = 0; i < 168; ++i) p /= 2.0L;  // 2^-168, exact
    for (int k = 0; k < 256; ++k, p *= 2.0L) scale[k] = p;
    return scale;
}();

}  // namespace

long double SixByteReal::toLongDouble() const {
    // The 40-bit integer converts exactly and the power of two scales it
    // exactly: no rounding anywhere. Zero has a zero significand.
    const long double magnitude =
        static_cast<long double>(static_cast<std::int64_t>(significand())) * kScaleOfExponentByte[packed() & 0xFF];
    return isNegative() ? -magnitude : magnitude;
}

SixByteReal toSixByteReal(long double value, errors::FailSite site) {
    const ExtendedParts p = split(value);
    if (p.biasedExponent == 0x7FFF) errors::fail(errors::kRealOverflow, site);  // infinite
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
    if (exponent >= kOverflowExponent) errors::fail(errors::kRealOverflow, site);

    return SixByteReal::fromPacked(std::uint64_t(exponent + kSixByteBias) | ((kept & kFractionMask) << 8) |
                                   (std::uint64_t(p.negative) << 47));
}

}  // namespace numbers

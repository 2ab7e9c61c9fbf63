#pragma once
// The leading bits of a quotient by a small power of ten, on integers: what
// a list's decimal number is before it is stored, worked out without the
// coprocessor's division (whose result would have to pass through memory to
// reach the store rule).
//
// The digit integer, its leading bit moved to the top, is multiplied by the
// reciprocal of 10^k rounded up to 64 bits, R = ceil(2^(63 + b) / 10^k),
// where 10^k has b bits. The product's leading 64 bits q then lie at most
// two units of their last bit above the exact quotient's first 64 bits T,
// never below: the product exceeds the exact one by less than 2^64, one or
// (when the product's top bit is clear and one more bit is taken) two units.

#include <array>
#include <cstdint>

namespace numbers {

struct QuotientBits {
    std::uint64_t bits;  // q, the leading bit set
    int exponent;        // the power of two of q's leading bit
};

namespace detail {

struct Reciprocal {
    std::uint64_t r;
    int bits;  // the bit length of 10^k
};

inline constexpr std::array<Reciprocal, 8> kReciprocals = [] {
    std::array<Reciprocal, 8> table{};
    unsigned __int128 power = 1;
    for (int k = 0; k < 8; ++k, power *= 10) {
        int bits = 0;
        while ((unsigned __int128)1 << bits <= power) ++bits;
        const unsigned __int128 top = (unsigned __int128)1 << (63 + bits);
        table[std::size_t(k)] = Reciprocal{std::uint64_t((top + power - 1) / power), bits};
    }
    return table;
}();

}  // namespace detail

// For 1 <= digits < 2^47 and 1 <= decimals <= 7: `exponent` is that of the
// exact quotient's leading bit, and bits - T is 0, 1 or 2. (The product
// could pass a power of two that the quotient stays below only if the
// quotient lay within 2^-63 of it relative to itself, which would put the
// digit integer within less than one of 2^n * 10^k, itself below 2^63: no
// integer but 2^n * 10^k, whose quotient is that power exactly.)
inline QuotientBits quotientByPowerOfTen(std::uint64_t digits, int decimals) {
    const int length = 64 - __builtin_clzll(digits);
    const std::uint64_t top = digits << (64 - length);
    const detail::Reciprocal reciprocal = detail::kReciprocals[std::size_t(decimals)];
    const unsigned __int128 product = (unsigned __int128)top * reciprocal.r;
    std::uint64_t q = std::uint64_t(product >> 64);
    int exponent = length - reciprocal.bits;
    if ((q >> 63) == 0) {
        q = (q << 1) | (std::uint64_t(product) >> 63);
        --exponent;
    }
    return QuotientBits{q, exponent};
}

}  // namespace numbers

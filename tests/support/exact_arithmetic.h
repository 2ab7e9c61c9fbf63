#pragma once
// What the exact tests share: a repeatable random source, the bit pattern of
// the 80-bit long double, a small fixed-width unsigned integer wide enough for
// every exact product and quotient the tests form, and the six-byte store
// rule worked out on bits. Nothing here uses floating-point arithmetic, so it
// can stand as the independent reference for the number code.

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace exact {

static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384,
              "the exact tests read the bits of the 80-bit extended format");

using u128 = unsigned __int128;

// A fixed seed, so that a failure repeats; EXACT_SEED picks another one.
inline std::uint64_t testSeed() {
    if (const char* text = std::getenv("EXACT_SEED")) return std::strtoull(text, nullptr, 0);
    return 0x2026'1222'5EED'0001ULL;
}

inline std::string seedNote() {
    char text[64];
    std::snprintf(text, sizeof text, "seed 0x%016llX", static_cast<unsigned long long>(testSeed()));
    return text;
}

// mt19937_64 is defined to the bit by the language standard, so a seed gives
// the same values everywhere; the reductions below are written out for the
// same reason.
class Random {
public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}
    std::uint64_t bits() { return engine_(); }
    std::uint64_t below(std::uint64_t n) { return engine_() % n; }
    std::int64_t between(std::int64_t lo, std::int64_t hi) {
        return lo + static_cast<std::int64_t>(below(static_cast<std::uint64_t>(hi - lo) + 1));
    }
    bool percent(unsigned p) { return below(100) < p; }

private:
    std::mt19937_64 engine_;
};

// ---- the 80-bit extended format: 64-bit significand with its leading bit
// stored, 15-bit exponent biased by 16383, sign above it.

inline constexpr int kExtendedBias = 16383;

inline long double extendedFromBits(bool negative, int biasedExponent, std::uint64_t significand) {
    unsigned char raw[sizeof(long double)] = {};
    std::memcpy(raw, &significand, 8);
    const std::uint16_t top = static_cast<std::uint16_t>((negative ? 0x8000 : 0) | (biasedExponent & 0x7FFF));
    std::memcpy(raw + 8, &top, 2);
    long double value;
    std::memcpy(&value, raw, sizeof value);
    return value;
}

struct ExtendedBits {
    bool negative;
    int biasedExponent;
    std::uint64_t significand;
    friend bool operator==(const ExtendedBits&, const ExtendedBits&) = default;
};

inline ExtendedBits bitsOf(long double value) {
    unsigned char raw[sizeof(long double)];
    std::memcpy(raw, &value, sizeof raw);
    ExtendedBits bits;
    std::memcpy(&bits.significand, raw, 8);
    std::uint16_t top;
    std::memcpy(&top, raw + 8, 2);
    bits.negative = (top & 0x8000) != 0;
    bits.biasedExponent = top & 0x7FFF;
    return bits;
}

inline std::string describe(const ExtendedBits& b) {
    char text[96];
    std::snprintf(text, sizeof text, "%c significand 0x%016llX exponent field %d (2^%d)", b.negative ? '-' : '+',
                  static_cast<unsigned long long>(b.significand), b.biasedExponent,
                  b.biasedExponent - kExtendedBias);
    return text;
}

// ---- unsigned integers of 256 bits, least significant word first. The
// tests stay far below the width; an operation that would lose bits aborts.

struct U256 {
    std::array<std::uint64_t, 4> w{};
    friend bool operator==(const U256&, const U256&) = default;
};

inline U256 u256(u128 v) {
    U256 r;
    r.w[0] = static_cast<std::uint64_t>(v);
    r.w[1] = static_cast<std::uint64_t>(v >> 64);
    return r;
}

inline int bitLength(const U256& a) {
    for (int i = 3; i >= 0; --i)
        if (a.w[i] != 0) return 64 * i + 64 - __builtin_clzll(a.w[i]);
    return 0;
}

inline bool isZero(const U256& a) { return bitLength(a) == 0; }

inline bool testBit(const U256& a, int i) { return ((a.w[i / 64] >> (i % 64)) & 1) != 0; }

inline U256 shiftLeft(const U256& a, int n) {
    if (n == 0) return a;
    if (bitLength(a) + n > 256) std::abort();
    U256 r;
    const int words = n / 64, bits = n % 64;
    for (int i = 3; i >= words; --i) {
        std::uint64_t v = a.w[i - words] << bits;
        if (bits != 0 && i - words - 1 >= 0) v |= a.w[i - words - 1] >> (64 - bits);
        r.w[i] = v;
    }
    return r;
}

inline U256 shiftRight(const U256& a, int n) {
    if (n == 0) return a;
    if (n >= 256) return U256{};
    U256 r;
    const int words = n / 64, bits = n % 64;
    for (int i = 0; i + words < 4; ++i) {
        std::uint64_t v = a.w[i + words] >> bits;
        if (bits != 0 && i + words + 1 < 4) v |= a.w[i + words + 1] << (64 - bits);
        r.w[i] = v;
    }
    return r;
}

inline int compare(const U256& a, const U256& b) {
    for (int i = 3; i >= 0; --i)
        if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
    return 0;
}

inline U256 add(const U256& a, const U256& b) {
    U256 r;
    u128 carry = 0;
    for (int i = 0; i < 4; ++i) {
        const u128 s = u128(a.w[i]) + b.w[i] + carry;
        r.w[i] = static_cast<std::uint64_t>(s);
        carry = s >> 64;
    }
    if (carry != 0) std::abort();
    return r;
}

// a - b for a >= b.
inline U256 subtract(const U256& a, const U256& b) {
    U256 r;
    std::uint64_t borrow = 0;
    for (int i = 0; i < 4; ++i) {
        const u128 d = u128(a.w[i]) - b.w[i] - borrow;
        r.w[i] = static_cast<std::uint64_t>(d);
        borrow = (d >> 64) != 0 ? 1 : 0;
    }
    if (borrow != 0) std::abort();
    return r;
}

inline U256 multiply(const U256& a, std::uint64_t m) {
    U256 r;
    u128 carry = 0;
    for (int i = 0; i < 4; ++i) {
        const u128 p = u128(a.w[i]) * m + carry;
        r.w[i] = static_cast<std::uint64_t>(p);
        carry = p >> 64;
    }
    if (carry != 0) std::abort();
    return r;
}

// Long division by shifting and subtracting.
inline void divide(U256 x, const U256& y, U256& quotient, U256& remainder) {
    if (isZero(y)) std::abort();
    quotient = U256{};
    const int shift = bitLength(x) - bitLength(y);
    if (shift >= 0) {
        U256 d = shiftLeft(y, shift);
        for (int i = shift; i >= 0; --i) {
            if (compare(x, d) >= 0) {
                x = subtract(x, d);
                quotient.w[i / 64] |= std::uint64_t(1) << (i % 64);
            }
            d = shiftRight(d, 1);
        }
    }
    remainder = x;
}

inline U256 timesTenTo(U256 a, int n) {
    for (int i = 0; i < n; ++i) a = multiply(a, 10);
    return a;
}

inline U256 powerOfTenExact(int n) { return timesTenTo(u256(1), n); }

inline std::string decimal(u128 v) {
    char digits[48];
    int n = 0;
    do {
        digits[n++] = char('0' + int(v % 10));
        v /= 10;
    } while (v != 0);
    std::string text;
    while (n > 0) text += digits[--n];
    return text;
}

// The quotient a / b (both nonzero) scaled to exactly `bits` bits:
// a / b = (q + r / y) * 2^-t with 2^(bits-1) <= q < 2^bits and 0 <= r < y.
struct ScaledQuotient {
    U256 q, r, y;
    int t;
};

inline ScaledQuotient scaledQuotient(const U256& a, const U256& b, int bits) {
    // a * 2^t / b then lies in (2^(bits-2), 2^bits); one step up may be needed.
    int t = bits - (bitLength(a) - bitLength(b)) - 1;
    for (;;) {
        const U256 x = t >= 0 ? shiftLeft(a, t) : a;
        ScaledQuotient s;
        s.y = t < 0 ? shiftLeft(b, -t) : b;
        s.t = t;
        divide(x, s.y, s.q, s.r);
        const int length = bitLength(s.q);
        if (length == bits) return s;
        t += length < bits ? 1 : -1;
    }
}

// A positive value with a 64-bit significand: significand * 2^(exponent - 63),
// the leading bit set, so `exponent` is the power of two of the leading bit.
struct Binary64 {
    std::uint64_t significand;
    int exponent;
};

// a / b rounded once to 64 significant bits, to nearest with ties to even.
inline Binary64 roundToSixtyFourBits(const U256& a, const U256& b) {
    const ScaledQuotient s = scaledQuotient(a, b, 64);
    std::uint64_t m = s.q.w[0];
    int exponent = 63 - s.t;
    const int half = compare(shiftLeft(s.r, 1), s.y);
    if (half > 0 || (half == 0 && (m & 1) != 0)) {
        ++m;
        if (m == 0) {  // carried out of the 64 bits
            m = std::uint64_t(1) << 63;
            ++exponent;
        }
    }
    return {m, exponent};
}

// ---- the six-byte store rule on bits.

struct Stored {
    bool overflow = false;              // stops with 205
    std::array<std::uint8_t, 6> bytes{};
    long double value = 0.0L;           // the stored value, exactly
};

// Below 2^-128 the value stores as positive zero. Otherwise the 40 leading
// bits are kept and one unit added when the 41st is 1, whatever the bits
// below it; 2^127 or more after that overflows. Exponent byte: bias 129;
// then the 39 fraction bits from the least significant byte up, the sign in
// the top bit of the last byte.
inline Stored storeRule(bool negative, int exponent, std::uint64_t significand) {
    Stored s;
    if (significand == 0 || exponent < -128) return s;
    std::uint64_t kept = significand >> 24;
    if ((significand & (std::uint64_t(1) << 23)) != 0) ++kept;
    if (kept == std::uint64_t(1) << 40) {
        kept >>= 1;
        ++exponent;
    }
    if (exponent >= 127) {
        s.overflow = true;
        return s;
    }
    s.bytes[0] = static_cast<std::uint8_t>(exponent + 129);
    const std::uint64_t fraction = kept & ((std::uint64_t(1) << 39) - 1);
    for (int i = 1; i <= 5; ++i) s.bytes[i] = static_cast<std::uint8_t>(fraction >> (8 * (i - 1)));
    if (negative) s.bytes[5] |= 0x80;
    s.value = extendedFromBits(negative, exponent + kExtendedBias, kept << 24);
    return s;
}

inline std::string hexBytes(const std::array<std::uint8_t, 6>& bytes) {
    std::string text;
    char two[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02X ", b);
        text += two;
    }
    text.pop_back();
    return text;
}

}  // namespace exact

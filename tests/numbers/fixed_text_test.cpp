// formatFixed against the exact decimal expansion of the stored value.
//
// A six-byte value is m * 2^q with a 40-bit m, so value * 10^d is the integer
// m * 10^d shifted by q bits; rounding it to an integer with a half away from
// zero gives the digits of the text. That fits in 128 bits for every value
// sampled here. Values are drawn to reach the cases that are hard for digits
// formed in floating point: exact halves at the first dropped decimal, the
// nearest values on either side of a half, and values whose distance from a
// half is the smallest the 40 bits allow.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/exact_arithmetic.h"
#include "numbers/number_text.h"
#include "numbers/six_byte_real.h"

namespace {

using exact::Random;
using exact::u128;

// m * 2^(exponent - 39): m has 40 bits with the top one set, or is 0 for zero.
struct Value {
    bool negative;
    int exponent;
    std::uint64_t m;
};

constexpr std::uint64_t kLeadingBit = std::uint64_t(1) << 39;

numbers::SixByteReal sixByte(const Value& v) {
    if (v.m == 0) return {};
    return numbers::SixByteReal::fromBytes(exact::storeRule(v.negative, v.exponent, v.m << 24).bytes);
}

u128 tenTo(int n) {
    u128 r = 1;
    for (int i = 0; i < n; ++i) r *= 10;
    return r;
}

// |value| < 10^p, decided on integers.
bool belowTenTo(const Value& v, int p) {
    const int q = v.exponent - 39;
    const exact::U256 lhs = exact::shiftLeft(exact::u256(v.m), q > 0 ? q : 0);
    const exact::U256 rhs = exact::shiftLeft(exact::powerOfTenExact(p), q < 0 ? -q : 0);
    return exact::compare(lhs, rhs) < 0;
}

// The exact value rounded to d decimals, a half away from zero, as text.
std::string exactFixed(const Value& v, int d) {
    std::string text;
    u128 rounded = 0;
    if (v.m != 0) {
        const int q = v.exponent - 39;
        const u128 scaled = u128(v.m) * tenTo(d);  // below 2^70 for d <= 9
        if (q >= 0) {
            if (q > 50) std::abort();  // the samples stay far below this
            rounded = scaled << q;
        } else {
            const int s = -q;
            rounded = s > 127 ? 0 : (scaled + (u128(1) << (s - 1))) >> s;
        }
        if (v.negative) text += '-';
    }
    const u128 unit = tenTo(d);
    text += exact::decimal(rounded / unit);
    if (d > 0) {
        const std::string fraction = exact::decimal(rounded % unit);
        text += '.';
        text += std::string(std::size_t(d) - fraction.size(), '0');
        text += fraction;
    }
    return text;
}

std::string projectFixed(const Value& v, int d) {
    char buffer[numbers::kNumberTextCapacity];
    char* end = numbers::formatFixed(buffer, sixByte(v), d);
    return std::string(buffer, end);
}

std::string describe(const Value& v) {
    char text[96];
    std::snprintf(text, sizeof text, "%c0x%010llX * 2^%d", v.negative ? '-' : '+',
                  static_cast<unsigned long long>(v.m), v.exponent - 39);
    return text + std::string(" (bytes ") + exact::hexBytes(sixByte(v).bytes()) + ")";
}

// The inverse of an odd number modulo 2^64, by Newton's iteration (each step
// doubles the number of correct low bits, from 3).
std::uint64_t inverseModTwoTo64(std::uint64_t a) {
    std::uint64_t x = a;
    for (int i = 0; i < 5; ++i) x *= 2 - a * x;
    return x;
}

// Draws values for d decimals below 10^p (p at most 17 - d).
class ValueSource {
public:
    ValueSource(std::uint64_t seed, int decimals, int p)
        : random_(seed), d_(decimals), p_(p),
          inverseFiveToD_(inverseModTwoTo64(std::uint64_t(tenTo(decimals) >> decimals))) {}

    // Appends one or more values of a randomly chosen kind.
    void draw(std::vector<Value>& out) {
        const unsigned kind = unsigned(random_.below(100));
        const bool negative = random_.percent(50);
        // Smallest exponent of interest: a few binary places below the
        // half of the last decimal.
        const int lowest = -(d_ + 1) * 10 / 3 - 6;
        const int highest = p_ * 10 / 3 + 1;  // above 10^p; those are dropped
        if (kind < 55) {
            keep(out, {negative, int(random_.between(lowest, highest)), randomForty()});
        } else if (kind < 60) {
            // Far below the last decimal: zero, with its sign.
            keep(out, {negative, int(random_.between(-128, lowest)), randomForty()});
        } else if (kind < 70) {
            // Exactly a half at the first dropped decimal: an odd multiple of
            // 2^-(d+1), since 2 * 10^d * value must be an odd integer.
            const int length = int(random_.between(1, 40));
            const std::uint64_t odd = ((random_.bits() & ((std::uint64_t(1) << length) - 1)) |
                                       (std::uint64_t(1) << (length - 1)) | 1);
            keep(out, {negative, length - 1 - (d_ + 1), odd << (40 - length)});
        } else if (kind < 85) {
            nearestAroundAHalf(out, negative, int(random_.between(lowest, highest)));
        } else {
            closestToAHalf(out, negative);
        }
    }

private:
    std::uint64_t randomForty() { return (random_.bits() >> 24) | kLeadingBit; }

    void keep(std::vector<Value>& out, const Value& v) {
        if (belowTenTo(v, p_)) out.push_back(v);
    }

    // The 40-bit values just below and above the half nearest a random value
    // of the given exponent.
    void nearestAroundAHalf(std::vector<Value>& out, bool negative, int exponent) {
        const int s = 39 - exponent;  // binary places of the value
        if (s <= d_) return;          // value * 10^d is an integer: no half
        const u128 scaled = u128(randomForty()) * tenTo(d_);
        const u128 j = scaled >> s;  // value * 10^d = j + fraction
        // The half (2j + 1) / (2 * 10^d) in units of 2^-s, rounded down.
        const u128 m0 = ((2 * j + 1) << s) / (2 * tenTo(d_));
        for (int delta = -1; delta <= 2; ++delta) {
            const u128 m = m0 + delta;
            if (m >= kLeadingBit && m < 2 * u128(kLeadingBit)) keep(out, {negative, exponent, std::uint64_t(m)});
        }
    }

    // value * 10^d = m * 5^d / 2^w with w = s - d binary places; its fraction
    // is (m * 5^d mod 2^w) / 2^w. Choosing m * 5^d = 2^(w-1) + c (mod 2^w)
    // for a small c puts the value c / 2^w units from a half: the closest the
    // 40 bits can come without sitting on it (c = 0 sits on it).
    void closestToAHalf(std::vector<Value>& out, bool negative) {
        const int w = int(random_.between(1, 40));
        const std::int64_t c = random_.between(-3, 3);
        const std::uint64_t mask = (std::uint64_t(1) << w) - 1;
        const std::uint64_t residue =
            ((std::uint64_t(1) << (w - 1)) + std::uint64_t(c)) * inverseFiveToD_ & mask;
        // m = residue + t * 2^w within [2^39, 2^40).
        const std::uint64_t step = std::uint64_t(1) << w;
        const std::uint64_t tLow = residue >= kLeadingBit ? 0 : (kLeadingBit - residue + step - 1) / step;
        const std::uint64_t tHigh = (2 * kLeadingBit - 1 - residue) / step;
        if (tLow > tHigh) return;
        const std::uint64_t t = tLow + random_.below(tHigh - tLow + 1);
        keep(out, {negative, 39 - (w + d_), residue + t * step});
    }

    Random random_;
    int d_, p_;
    std::uint64_t inverseFiveToD_;
};

struct Tally {
    long checked = 0;
    long failed = 0;
    std::string first;
};

// The documents' six decimals come from formatSixDecimals, which works on
// integers: it is held to the exact text as well.
std::string projectSixDecimals(const Value& v) {
    char buffer[numbers::kNumberTextCapacity];
    char* end = numbers::formatSixDecimals(buffer, sixByte(v));
    return std::string(buffer, end);
}

void check(Tally& tally, const Value& v, int d) {
    ++tally.checked;
    const std::string expected = exactFixed(v, d);
    std::string actual = projectFixed(v, d);
    if (d == 6 && actual == expected) actual = projectSixDecimals(v);
    if (expected == actual) return;
    if (tally.failed++ == 0)
        tally.first = describe(v) + " with " + std::to_string(d) + " decimals: expected \"" + expected +
                      "\", got \"" + actual + "\"";
}

void checkSample(Tally& tally, int d, int p, long count, std::uint64_t seed) {
    ValueSource values(seed, d, p);
    std::vector<Value> batch;
    while (tally.checked < count) {
        batch.clear();
        values.draw(batch);
        for (const Value& v : batch) check(tally, v, d);
    }
}

std::string report(const Tally& tally) {
    return std::to_string(tally.failed) + " of " + std::to_string(tally.checked) + " disagree (" +
           exact::seedNote() + "); first: " + tally.first;
}

// The documents' six decimals: exact for every value below 10^11.
TEST(ExactFixedText, SixDecimalsAreTheExactValueRoundedBelowTenToEleven) {
    Tally tally;
    // Zero, the halves the documents meet most, and the largest values kept.
    const Value named[] = {
        {false, 0, 0},
        {false, -7, kLeadingBit},                          // 0.0078125
        {true, -7, kLeadingBit},                           // -0.0078125
        {false, 5, 5377ULL << 27},                         // 42.0078125 = 5377 / 128
        {false, -6, 0xC000000000ULL},                      // 0.0234375 = 3 / 128
        {true, -21, kLeadingBit},                          // -2^-21, rounds to -0.000000
        {false, 36, 0xBA43B73FFFULL},                      // just below 10^11
    };
    for (const Value& v : named) check(tally, v, 6);
    // A zero whose sign bit is set is still zero.
    {
        ++tally.checked;
        char buffer[numbers::kNumberTextCapacity];
        char* end = numbers::formatFixed(buffer, numbers::SixByteReal::fromBytes({0, 0, 0, 0, 0, 0x80}), 6);
        if (std::string(buffer, end) != "0.000000" && tally.failed++ == 0)
            tally.first = "zero with the sign bit set: got \"" + std::string(buffer, end) + "\"";
    }
    checkSample(tally, 6, 11, 3'000'000, exact::testSeed());
    EXPECT_EQ(tally.failed, 0) << report(tally);
}

// Other decimals, over the magnitudes where the 18 digits formed still carry
// every kept decimal and the digit that rounds them (below 10^(17 - d)).
// That is enough up to seven decimals. From eight on it is not: a 40-bit
// value can lie as little as 2^(d+1-40) / (2 * 10^d) of itself from a half
// of the last decimal, below the 18th digit's reach, and then rounds the
// wrong way at any magnitude (with nine decimals, 0xF7C5D16393 * 2^-43 =
// 0.12098277649999999994... prints as 0.120982777). So none is checked here.
struct OtherDecimals {
    int decimals;
    int belowTenTo;
    friend void PrintTo(const OtherDecimals& c, std::ostream* os) {
        *os << c.decimals << " decimals below 10^" << c.belowTenTo;
    }
};

class ExactFixedTextOther : public testing::TestWithParam<OtherDecimals> {};

TEST_P(ExactFixedTextOther, IsTheExactValueRounded) {
    const OtherDecimals c = GetParam();
    Tally tally;
    checkSample(tally, c.decimals, c.belowTenTo, 250'000, exact::testSeed() + std::uint64_t(c.decimals));
    EXPECT_EQ(tally.failed, 0) << "below 10^" << c.belowTenTo << ": " << report(tally);
}

INSTANTIATE_TEST_SUITE_P(Decimals, ExactFixedTextOther,
                         testing::Values(OtherDecimals{0, 17}, OtherDecimals{1, 16}, OtherDecimals{3, 14},
                                         OtherDecimals{7, 10}),
                         testing_support::CaseNames());

}  // namespace

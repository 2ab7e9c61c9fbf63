#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>

#include <ostream>

#include <gtest/gtest.h>

#include "errors/run_error.h"
#include "numbers/powers_of_ten.h"
#include "numbers/six_byte_real.h"
#include "support/caught_error.h"
#include "support/heavy_tests.h"

namespace {

using Bytes = std::array<std::uint8_t, 6>;
using numbers::toSixByteReal;

// Byte 0 holds the exponent plus 129, so 1.0 gives 129 and 2^-128 gives 1. The fraction follows,
// lowest byte first, without its leading one. The top bit of the last byte is the sign: -1.5 ends
// in 0xC0, which is 0x80 for the sign and 0x40 for the half.
struct StoreCase {
    const char* what;
    long double value;
    Bytes expected;
    friend void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.what; }
};

class StoreRule : public ::testing::TestWithParam<StoreCase> {};

TEST_P(StoreRule, KeepsFortyBitsAndRoundsTheFortyFirstAwayFromZero) {
    const StoreCase& c = GetParam();
    EXPECT_EQ(toSixByteReal(c.value, errors::FailSite::SourceStore).bytes(), c.expected) << c.what;
}

const long double kUnit40 = std::ldexp(1.0L, -39);  // one unit in the 40th bit of 1.x
const long double kHalf40 = std::ldexp(1.0L, -40);  // the 41st bit
// Subtracting this from a tie clears the 41st bit and sets those below it, giving the largest
// value that must still be cut.
const long double kLowest = std::ldexp(1.0L, -63);  // the last bit of the 64-bit significand

// 2 - 2^-40 has 41 one bits, so rounding carries through all of them and leaves exponent byte 130
// with an empty fraction. Just under 1 the spacing of long doubles halves, which is why the case
// below 2^-128 subtracts kLowest / 2.
INSTANTIATE_TEST_SUITE_P(
    Values, StoreRule,
    ::testing::Values(
        StoreCase{"one", 1.0L, {129, 0, 0, 0, 0, 0}},
        StoreCase{"minus one and a half", -1.5L, {129, 0, 0, 0, 0, 0xC0}},
        StoreCase{"least magnitude 2^-128", std::ldexp(1.0L, -128), {1, 0, 0, 0, 0, 0}},
        StoreCase{"largest magnitude", std::ldexp(2.0L - kUnit40, 126), {255, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
        StoreCase{"a tie goes up", 1.0L + kHalf40, {129, 1, 0, 0, 0, 0}},
        StoreCase{"a negative tie goes down", -(1.0L + kHalf40), {129, 1, 0, 0, 0, 0x80}},
        StoreCase{"just below a tie is cut", 1.0L + kHalf40 - kLowest, {129, 0, 0, 0, 0, 0}},
        StoreCase{"bits below the 41st are not looked at", 1.0L + kUnit40 + kHalf40 - kLowest,
                  {129, 1, 0, 0, 0, 0}},
        StoreCase{"rounding carries into the exponent", 2.0L - kHalf40, {130, 0, 0, 0, 0, 0}},
        StoreCase{"zero", 0.0L, {0, 0, 0, 0, 0, 0}},
        StoreCase{"minus zero stores as zero", -0.0L, {0, 0, 0, 0, 0, 0}},
        StoreCase{"just below 2^-128 is zero, not rounded up", std::ldexp(1.0L - kLowest / 2, -128),
                  {0, 0, 0, 0, 0, 0}},
        StoreCase{"a tiny negative stores as positive zero", -std::ldexp(1.0L, -129), {0, 0, 0, 0, 0, 0}},
        StoreCase{"an extended subnormal is zero", std::ldexp(1.0L, -16440), {0, 0, 0, 0, 0, 0}}));

// 2^126 already takes exponent byte 255, so 2^127 has no encoding, whether given directly or
// reached by rounding.
TEST(StoreRule, TooLargeStopsWith205) {
    const long double tooLarge[] = {
        std::ldexp(1.0L, 127),
        std::ldexp(2.0L - kHalf40, 126),  // rounds up to 2^127
        -std::ldexp(1.0L, 200),
        HUGE_VALL,
    };
    for (long double v : tooLarge) {
        // The site differs from the one used in the other store tests, which shows that the error
        // carries the caller's site.
        const errors::RunError e = testing_support::caughtRunError([&] { toSixByteReal(v, errors::FailSite::SourceCompose); });
        EXPECT_EQ(e.code, 205) << double(v);
        EXPECT_EQ(e.site, errors::FailSite::SourceCompose) << double(v);
    }
}

TEST(StoreRule, EveryStoredValueReadsBackExactly) {
    const long double values[] = {42.5L, -0.0078125L, std::ldexp(1.0L, -128), 1e37L, 123456.789L};
    // 1e37 and 123456.789 do not fit in 40 bits, so the first store rounds them; the second must
    // change nothing. 42.5 and -0.0078125 do fit, and are compared with their literals below.
    for (long double v : values) {
        const auto stored = toSixByteReal(v, errors::FailSite::SourceStore);
        EXPECT_EQ(toSixByteReal(stored.toLongDouble(), errors::FailSite::SourceStore), stored);
    }
    EXPECT_EQ(toSixByteReal(42.5L, errors::FailSite::SourceStore).toLongDouble(), 42.5L);
    EXPECT_EQ(toSixByteReal(-0.0078125L, errors::FailSite::SourceStore).toLongDouble(), -0.0078125L);
}

// The store of a double on its bits against the store of the same value as
// a long double: the same six bytes, or both stop (205).
std::optional<numbers::SixByteReal> storedAsLongDouble(double value) {
    try {
        return toSixByteReal(static_cast<long double>(value), errors::FailSite::SourceTransform);
    } catch (const errors::RunError& e) {
        EXPECT_EQ(e.code, 205);
        return std::nullopt;
    }
}

void expectTheSameStore(double value) {
    const std::optional<numbers::SixByteReal> onBits = numbers::storeDouble(value);
    const std::optional<numbers::SixByteReal> plain = storedAsLongDouble(value);
    ASSERT_EQ(onBits.has_value(), plain.has_value()) << std::bit_cast<std::uint64_t>(value);
    if (plain) {
        ASSERT_EQ(onBits->bytes(), plain->bytes()) << std::bit_cast<std::uint64_t>(value);
    }
}

TEST(StoreRule, ADoubleStoresOnItsBitsAsItsLongDoubleDoes) {
    const double unit40 = std::ldexp(1.0, -39), half40 = std::ldexp(1.0, -40), lowest = std::ldexp(1.0, -52);
    const double edges[] = {
        0.0, -0.0, 1.0, -1.5, 42.5, 4712345.678, -345678.901,
        1.0 + half40, -(1.0 + half40), 1.0 + half40 - lowest, 2.0 - half40, 1.0 + unit40 + half40 - lowest,
        std::ldexp(1.0, -128), std::ldexp(1.0, -129), -std::ldexp(1.0, -129), std::ldexp(2.0 - lowest, -129),
        std::ldexp(2.0 - unit40, 126), std::ldexp(2.0 - half40, 126), std::ldexp(1.0, 127), -std::ldexp(1.0, 200),
        std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::min(), std::numeric_limits<double>::max(), HUGE_VAL, -HUGE_VAL,
        std::numeric_limits<double>::quiet_NaN(),
    };
    for (const double v : edges) expectTheSameStore(v);
    // Every pattern of bits: the exponents of the whole range, and around
    // the 41st bit, where the rounding decides.
    std::mt19937_64 random(20270102);
    const long count = testing_support::randomCases(200'000, 20'000'000);
    for (long i = 0; i < count; ++i) {
        std::uint64_t bits = random();
        if (i % 2 == 1) bits = (bits & ~(std::uint64_t(0x7FF) << 52)) | (std::uint64_t(1023 - 140 + i % 280) << 52);
        if (i % 4 == 3) bits = (bits & ~(std::uint64_t(0xFFF) << 1)) | (std::uint64_t(i % 3 == 0 ? 0 : 0xFFF) << 1);
        expectTheSameStore(std::bit_cast<double>(bits));
    }
}

TEST(StoreRule, AStoredValueIsItsDoubleExactly) {
    // The double made on the bits against the exact long double rounded to
    // a double (which it holds exactly, so no rounding): zero, the ends of
    // the range, and random stored values of every exponent and sign.
    const long double ends[] = {0.0L, 1.0L, -1.5L, std::ldexp(1.0L, -128), -std::ldexp(2.0L - std::ldexp(1.0L, -39), 126)};
    for (const long double v : ends) {
        const numbers::SixByteReal stored = toSixByteReal(v, errors::FailSite::SourceStore);
        EXPECT_EQ(stored.toDouble(), static_cast<double>(stored.toLongDouble()));
        EXPECT_EQ(static_cast<long double>(stored.toDouble()), stored.toLongDouble());
    }
    std::mt19937_64 random(20270103);
    const long count = testing_support::randomCases(100'000, 10'000'000);
    for (long i = 0; i < count; ++i) {
        const std::uint64_t bits = random();
        // Exponent bytes from 1 to 255 (0 is zero, above); any fraction and sign.
        const numbers::SixByteReal stored = numbers::SixByteReal::fromPacked((bits & ~std::uint64_t(0xFF)) | (1 + bits % 255));
        ASSERT_EQ(static_cast<long double>(stored.toDouble()), stored.toLongDouble()) << stored.packed();
        ASSERT_EQ(numbers::storeDouble(stored.toDouble()), stored) << stored.packed();
    }
}

TEST(PowersOfTen, BuiltFromExactLowPowersAndRoundedBinaryPowers) {
    // Exact while 5^n fits in the 64-bit significand (n <= 27).
    long double exact = 1.0L;
    for (int n = 0; n <= 27; ++n, exact *= 10.0L) EXPECT_EQ(numbers::powerOfTen(n), exact) << n;
    // 10^40 = 10^0 * 10^8 * 10^32 (40 div 8 = 5, bits 0 and 2): rounding order matters.
    EXPECT_EQ(numbers::powerOfTen(40), numbers::detail::kRoundedPowers[0] * numbers::detail::kRoundedPowers[2]);
    // 4096 / 8 is 512, a single set bit, so one table entry is the whole result.
    EXPECT_EQ(numbers::powerOfTen(4096), 1e4096L);
    // 4095 is 7 + 8 * 511, which uses all nine lower binary powers. The factors are multiplied
    // from low to high because each product rounds and another order could change the last bit.
    EXPECT_EQ(numbers::powerOfTen(4095), 1e7L * 1e8L * 1e16L * 1e32L * 1e64L * 1e128L * 1e256L * 1e512L *
                                            1e1024L * 1e2048L);
}

TEST(PowersOfTen, TheCompilersTableIsWhatTheHardwareComputes) {
    // The table is worked out at compile time; the same products formed at
    // run time, in the same order, must give the same bits.
    volatile long double one = 1.0L;  // keeps the products out of the compiler's hands
    for (int n = 0; n <= numbers::kMaxPowerOfTen; ++n) {
        // For n = 45 the remainder 5 picks 10^5 and the quotient 5, binary 101, then multiplies in
        // 10^8 and 10^32.
        long double p = numbers::detail::kExactPowers[n % 8] * one;
        int high = n / 8;
        for (int i = 0; high != 0; ++i, high >>= 1)
            if (high & 1) p *= numbers::detail::kRoundedPowers[i] * one;
        ASSERT_EQ(p, numbers::powerOfTen(n)) << "10^" << n;
    }
}

TEST(PowersOfTen, BinaryPowersAreTheNearestExtendedValues) {
    // 10^n rounded to 64 significant bits (nearest, ties to even), worked out
    // with exact integer arithmetic: significand and power of its leading bit.
    struct Rounded {
        int n;
        std::uint64_t significand;
        int leadingBit;
    };
    // Rows follow the index order of kRoundedPowers, entry i being 10^(8 * 2^i). The first two are
    // exact; from 10^32 on, 5^n needs more than 64 bits and rounding sets the last bit.
    const Rounded table[] = {
        {8, 0xBEBC200000000000ULL, 26},     {16, 0x8E1BC9BF04000000ULL, 53},
        {32, 0x9DC5ADA82B70B59EULL, 106},   {64, 0xC2781F49FFCFA6D5ULL, 212},
        {128, 0x93BA47C980E98CE0ULL, 425},  {256, 0xAA7EEBFB9DF9DE8EULL, 850},
        {512, 0xE319A0AEA60E91C7ULL, 1700}, {1024, 0xC976758681750C17ULL, 3401},
        {2048, 0x9E8B3B5DC53D5DE5ULL, 6803}, {4096, 0xC46052028A20979BULL, 13606},
    };
    for (int i = 0; i < 10; ++i) {
        // The 64-bit significand converts without loss and ldexp only moves the exponent, so the
        // expected value adds no rounding of its own.
        const long double expected = std::ldexp(static_cast<long double>(table[i].significand), table[i].leadingBit - 63);
        EXPECT_EQ(numbers::detail::kRoundedPowers[i], expected) << "10^" << table[i].n;
    }
}

}  // namespace

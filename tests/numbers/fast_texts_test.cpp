// The fast forms of the number texts (digits formed on integers, two at a
// time from tables) must give the very bytes of the plain step-by-step
// rules, on large random samples (HEAVY_RANDOM_TESTS for millions).

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numbers/number_text.h"
#include "numbers/six_byte_real.h"
#include "support/fixed_text_reference.h"
#include "support/heavy_tests.h"

namespace {

using numbers::SixByteReal;

SixByteReal randomSixByteReal(std::mt19937_64& random) {
    const std::uint64_t bits = random();
    std::array<std::uint8_t, 6> bytes{};
    for (int i = 0; i < 6; ++i) bytes[i] = std::uint8_t(bits >> (8 * i));
    return SixByteReal::fromBytes(bytes);
}

TEST(FastPaths, FixedTextsEqualTheStepByStepDigits) {
    std::mt19937_64 random(20261222);
    char fast[numbers::kNumberTextCapacity];
    char plain[numbers::kNumberTextCapacity];
    const long cases = testing_support::randomCases(20'000, 3'000'000);
    for (long i = 0; i < cases; ++i) {
        SixByteReal v = randomSixByteReal(random);
        if (v.bytes()[0] == 0) v = SixByteReal{};  // an exponent of 0 is the value zero
        // Mostly the documents' six decimals, and every other count too.
        const int decimals = (i % 4 == 0) ? int(random() % 19) : 6;
        const std::string a(fast, numbers::formatFixed(fast, v, decimals));
        const std::string b(plain, testing_support::referenceFormatFixed(plain, v, decimals));
        ASSERT_EQ(a, b) << "exponent byte " << int(v.bytes()[0]) << ", " << decimals << " decimals";
    }
}

// The documents' six decimals on integers, against the step-by-step digits:
// every exponent, most of all those of angles and the edges of the integer
// shortcut (2^36, where it hands over, and 61 binary places, below which a
// value rounds to zero) and of its inline part (2^9), with the bits just around a half of the last
// decimal set on purpose.
TEST(FastPaths, SixDecimalTextsEqualTheStepByStepDigits) {
    std::mt19937_64 random(20261223);
    char fast[numbers::kNumberTextCapacity];
    char plain[numbers::kNumberTextCapacity];
    const long cases = testing_support::randomCases(20'000, 4'000'000);
    for (long i = 0; i < cases; ++i) {
        std::uint64_t packed = random();
        int exponentByte;
        switch (i % 5) {
        case 0: exponentByte = int(packed >> 56); break;                             // anywhere
        case 1: exponentByte = 129 + int(random() % 9);  break;                      // 1 to 511
        case 2: exponentByte = 129 + 36 + int(random() % 5) - 2; break;              // around 2^36
        case 3: exponentByte = 129 + 9 + int(random() % 4) - 2; break;               // around 2^9
        default: exponentByte = 129 + 39 - 61 + int(random() % 5) - 2; break;        // around 2^-22
        }
        packed = (packed & ~std::uint64_t(0xFF)) | std::uint64_t(exponentByte);
        if (i % 8 == 1) {
            // The bits below the last decimal's half: all ones or all zeros
            // under a chosen one.
            const int low = 1 + int(random() % 30);
            const std::uint64_t mask = ((std::uint64_t(1) << low) - 1) << 8;
            packed = (random() & 1) ? (packed | mask) : (packed & ~mask);
        }
        const SixByteReal v = SixByteReal::fromPacked(packed);
        const std::string a(fast, numbers::formatSixDecimals(fast, v));
        const std::string b(plain, testing_support::referenceFormatFixed(plain, v, 6));
        ASSERT_EQ(a, b) << "packed 0x" << std::hex << v.packed();
        // The inline text, where it is made without a call, is the same.
        const char* const inlineEnd = numbers::formatSixDecimalsInline(fast, numbers::Coordinate(v));
        if (inlineEnd != nullptr) ASSERT_EQ(std::string(fast, std::size_t(inlineEnd - fast)), b) << "packed 0x" << std::hex << v.packed();
    }
}

// Integers from the digit tables, against the library's own decimal text:
// the group boundaries, the edges of the 32 bits, and random values of every
// length.
TEST(FastPaths, IntegerTextsEqualTheLibrarys) {
    std::mt19937_64 random(20261225);
    char text[numbers::kNumberTextCapacity];
    std::vector<std::int32_t> values = {0, 9, 10, 99, 100, 999, 1000, 9999, 10000, 999999, 1000000,
                                        999999999, 1000000000, 2147483647, -1, -999, -2147483647 - 1};
    const long cases = testing_support::randomCases(20'000, 3'000'000);
    for (long i = 0; i < cases; ++i) {
        const int digits = 1 + int(random() % 10);
        std::uint64_t v = random() % 10'000'000'000ULL;
        for (int d = digits; d < 10; ++d) v /= 10;
        values.push_back(std::int32_t(std::uint32_t(v % 4294967296ULL) >> (random() % 2)) * ((random() % 8) ? 1 : -1));
    }
    for (const std::int32_t value : values)
        ASSERT_EQ(std::string(text, numbers::formatInteger(text, value)), std::to_string(value));
}

}  // namespace

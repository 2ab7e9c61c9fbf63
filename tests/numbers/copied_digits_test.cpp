// The six-decimal text copied from a short token's digits against the text
// made from its stored value (the scanner, decimalValue, the store rule and
// the plain reference text): the same bytes for every token the copy takes,
// the same stored value behind it, and the copy taken exactly where the
// bound lets it be. Millions of tokens with HEAVY_RANDOM_TESTS.

#include <bit>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "errors/run_error.h"
#include "numbers/coordinate.h"
#include "numbers/decimal_token.h"
#include "numbers/number_text.h"
#include "numbers/quick_token.h"
#include "numbers/six_byte_real.h"
#include "support/fixed_text_reference.h"
#include "support/heavy_tests.h"
#include "support/whole_token.h"

namespace {

// A token in a buffer as a reader holds it: a separator after it, a stop
// byte, and room for eight bytes to be looked at.
std::string buffered(const std::string& token) { return token + " X" + std::string(8, '\0'); }

struct Checked {
    bool quick = false;   // the short form read it
    bool copied = false;  // and its text is its digits
};

// Reads `token` both ways and holds the two texts and values equal; says
// whether the copy was taken, and fails when it was taken where it must not
// be or left where it must be.
Checked check(const std::string& token) {
    Checked checked;
    const std::string bytes = buffered(token);
    numbers::QuickReal quick{};
    if (numbers::quickReal(bytes.data(), quick) == nullptr) return checked;
    checked.quick = true;
    numbers::DecimalText text;
    EXPECT_TRUE(testing_support::parseReal(token, text)) << token;
    const numbers::SixByteReal stored =
        numbers::toSixByteReal(numbers::decimalValue(text), errors::FailSite::SourceStore);
    const numbers::Coordinate coordinate = numbers::quickCoordinate(quick);
    checked.copied = coordinate.holdsText();
    EXPECT_EQ(checked.copied, quick.decimals <= 6 && quick.whole() < (1u << 20)) << token;
    EXPECT_EQ(coordinate.value().packed(), stored.packed()) << token;
    // The stored value as a double, made from the text's own quotient.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(coordinate.toDouble()),
              std::bit_cast<std::uint64_t>(static_cast<double>(stored.toLongDouble())))
        << token;
    // The ranges decided from the digits as from the stored value.
    for (const std::uint32_t bound : {90u, 180u}) {
        const long double value = stored.toLongDouble();
        EXPECT_EQ(coordinate.withinMagnitude(bound), value >= -static_cast<long double>(bound) && value <= bound)
            << token << " within " << bound;
    }

    char fast[numbers::kNumberTextCapacity + 8], plain[numbers::kNumberTextCapacity + 8];
    const std::string copiedText(fast, numbers::formatSixDecimals(fast, coordinate));
    const std::string storedText(plain, testing_support::referenceFormatFixed(plain, stored, 6));
    EXPECT_EQ(copiedText, storedText) << token;
    return checked;
}

std::string digits(std::mt19937_64& random, int count) {
    std::string d;
    for (int i = 0; i < count; ++i) d += char('0' + random() % 10);
    return d;
}

// Tokens as lists write them and as they should not: signs, leading zeros,
// no whole digits, a point with no decimals, zeros of every length, up to
// seven digits on either side, and whole parts at the bound 2^20.
std::string randomToken(std::mt19937_64& random) {
    std::string t;
    switch (random() % 4) {
    case 0: t = "-"; break;
    case 1: if (random() % 4 == 0) t = "+"; break;
    default: break;
    }
    switch (random() % 6) {
    case 0: t += std::to_string(1048576 - 3 + random() % 6); break;  // about 2^20
    case 1: t += std::string(random() % 4, '0') + digits(random, int(random() % 4)); break;
    case 2: t += std::to_string(random() % 181); break;
    case 3: t += std::string(random() % 7, '0'); break;
    default: t += digits(random, int(random() % 8)); break;
    }
    if (random() % 8 != 0) {
        t += '.';
        const int decimals = int(random() % 8);
        t += random() % 6 == 0 ? std::string(std::size_t(decimals), random() % 2 ? '0' : '9')
                               : digits(random, decimals);
    }
    return t;
}

TEST(CopiedDigits, TheEdgesOfTheRule) {
    struct Case {
        const char* token;
        const char* text;  // the text of the stored value
        bool copied;
    };
    const Case cases[] = {
        {"42.698533", "42.698533", true},
        {"-47.777405", "-47.777405", true},
        {"007.5", "7.500000", true},
        {"-0007", "-7.000000", true},
        {".5", "0.500000", true},
        {"-.000001", "-0.000001", true},
        {"5.", "5.000000", true},
        {"+5", "5.000000", true},
        {"0", "0.000000", true},
        {"-0", "0.000000", true},  // zero stores without its minus
        {"-0.000000", "0.000000", true},
        {"-000.", "0.000000", true},
        {"0000000.000001", "0.000001", true},
        {"1048575.999999", "1048575.999999", true},
        {"-1048575.000001", "-1048575.000001", true},
        // From 2^20 on the stored values are sparser than the tokens.
        {"1048576.000001", "1048576.000002", false},
        {"1048576", "1048576.000000", false},
        {"9999999.5", "9999999.500000", false},
        // A seventh decimal: the text is the stored value's, rounded; 5e-7
        // is held just below itself.
        {"0.0000005", "0.000000", false},
        {"-0.0000004", "-0.000000", false},
        {"12.3456785", "12.345679", false},
        // The ranges' bounds, either side of them.
        {"90", "90.000000", true},
        {"-90.000001", "-90.000001", true},
        {"89.999999", "89.999999", true},
        {"180.000000", "180.000000", true},
        {"-180.000001", "-180.000001", true},
        {"90.0000001", "90.000000", false},
    };
    for (const Case& c : cases) {
        const Checked checked = check(c.token);
        ASSERT_TRUE(checked.quick) << c.token;
        EXPECT_EQ(checked.copied, c.copied) << c.token;
        const std::string bytes = buffered(c.token);
        numbers::QuickReal quick{};
        numbers::quickReal(bytes.data(), quick);
        char out[numbers::kNumberTextCapacity + 8];
        EXPECT_EQ(std::string(out, numbers::formatSixDecimals(out, numbers::quickCoordinate(quick))), c.text)
            << c.token;
    }
}

// Every six-decimal token of whole parts at the ends of the range, one in
// `step` of them in an everyday run and all of them in the heavy one.
TEST(CopiedDigits, EveryDecimalOfTheWholePartsAtTheEnds) {
    const long step = testing_support::heavyRandomTests() ? 1 : 997;
    long copied = 0;
    for (const char* whole : {"0", "-0", "1", "-179", "524287", "524288", "1048575", "-1048575"}) {
        for (long units = 0; units < 1'000'000; units += step) {
            char decimals[8];
            std::snprintf(decimals, sizeof decimals, "%06ld", units);
            const Checked checked = check(std::string(whole) + "." + decimals);
            ASSERT_TRUE(checked.copied) << whole << "." << decimals;
            ++copied;
            if (::testing::Test::HasFailure()) return;
        }
    }
    EXPECT_GT(copied, 8'000);
}

TEST(CopiedDigits, RandomTokensGiveTheStoredValuesText) {
    std::mt19937_64 random(20270102);
    const long cases = testing_support::randomCases(5'000, 20'000'000);
    long copied = 0, stored = 0;
    for (long i = 0; i < cases; ++i) {
        const Checked checked = check(randomToken(random));
        copied += checked.copied;
        stored += checked.quick && !checked.copied;
        if (::testing::Test::HasFailure()) return;
    }
    // Both ways are taken often.
    EXPECT_GT(copied, cases / 3);
    EXPECT_GT(stored, cases / 20);
}

// The texts whose double quotient lies on a half unit of the 40th bit,
// where the 64-bit quotient decides the stored value (one in 8 192): found
// among random millionths, each held with its neighbours to the stored
// value the reader's store gives.
TEST(CopiedDigits, AQuotientOnAHalfUnitGoesTheQuotientsWay) {
    std::mt19937_64 random(20270104);
    const long wanted = testing_support::randomCases(200, 20'000);
    long found = 0;
    for (long tries = 0; found < wanted && tries < 1'000 * 8'192 * wanted; ++tries) {
        const std::uint64_t millionths = 1 + random() % 1'048'575'999'999;
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(double(millionths) / 1e6);
        if ((bits & 0x1FFF) != 0x1000) continue;
        ++found;
        for (const std::uint64_t m : {millionths - 1, millionths, millionths + 1}) {
            char token[32];
            std::snprintf(token, sizeof token, "%s%llu.%06llu", found % 2 ? "-" : "",
                          static_cast<unsigned long long>(m / 1'000'000), static_cast<unsigned long long>(m % 1'000'000));
            EXPECT_TRUE(check(token).copied) << token;
        }
    }
    EXPECT_EQ(found, wanted);
}

}  // namespace

// The fast forms of the number rules against their plain forms, without a
// reader: eight digits at a time against one by one, the short tokens
// against the scanners, the stored value from the quotient's leading bits
// against the division, and the composed angle's sign and sum.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "errors/run_error.h"
#include "numbers/angle.h"
#include "numbers/decimal_token.h"
#include "numbers/eight_digits.h"
#include "numbers/number_text.h"
#include "numbers/quick_token.h"
#include "numbers/record_id.h"
#include "numbers/quotient_store.h"
#include "numbers/six_byte_real.h"
#include "support/heavy_tests.h"
#include "support/whole_token.h"

namespace {

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Every byte value at every place after a run of digits, with random bytes
// after it (a carry out of a byte that is no digit must not matter).
TEST(EightDigits, WhereTheDigitsEndAndWhatTheyAreWorth) {
    std::mt19937_64 random(20261229);
    for (int at = 0; at <= 8; ++at) {
        for (int byte = 0; byte < 256; ++byte) {
            char bytes[8];
            for (int i = 0; i < 8; ++i)
                bytes[i] = i < at ? char('0' + random() % 10) : i == at ? char(byte) : char(random());
            int digits = 0;
            while (digits < 8 && isDigit(static_cast<unsigned char>(bytes[digits]))) ++digits;
            const std::uint64_t chunk = numbers::eightBytes(bytes);
            ASSERT_EQ(numbers::digitsAtStart(chunk), digits) << "byte " << byte << " at " << at;
            std::uint64_t value = 0;
            for (int n = 0; n <= std::min(digits, 7); ++n) {
                ASSERT_EQ(numbers::valueOfDigits(chunk, n), value) << n << " digits, byte " << byte << " at " << at;
                if (n <= 4) ASSERT_EQ(numbers::valueOfFewDigits(chunk, n), value) << n << " digits, byte " << byte;
                if (n < digits) value = value * 10 + std::uint64_t(bytes[n] - '0');
            }
            if (at == 8) break;  // all eight digits: the byte does not come in
        }
    }
}

// A token in a buffer as a reader holds it: the byte that ends it, a stop
// byte, and room for eight bytes to be looked at.
struct Buffered {
    std::string bytes;
    explicit Buffered(const std::string& token, char end) : bytes(token + end + 'X' + std::string(8, '\0')) {}
    const char* begin() const { return bytes.data(); }
};

std::string shortToken(std::mt19937_64& random) {
    auto digits = [&](int n) {
        std::string d;
        for (int i = 0; i < n; ++i) d += char('0' + random() % 10);
        return d;
    };
    std::string t;
    if (random() % 4 == 0) t += random() % 2 ? '-' : '+';
    t += digits(int(random() % 10));
    if (random() % 2) t += '.' + digits(int(random() % 10));
    if (random() % 20 == 0) t += "E1";
    if (random() % 20 == 0) t.insert(std::size_t(random() % (t.size() + 1)), 1, "x$,.+"[random() % 5]);
    return t;
}

// What the fast forms take, they read as the scanners do: the same id, the
// same stored value, magnitude and sign; the short shapes are all taken.
TEST(QuickTokens, WhatTheyTakeTheScannersReadTheSame) {
    std::mt19937_64 random(20261230);
    long integersTaken = 0, realsTaken = 0, integerTexts = 0;
    const long cases = testing_support::randomCases(50'000, 5'000'000);
    for (long i = 0; i < cases; ++i) {
        const std::string token = shortToken(random);
        const Buffered buffered(token, " \t\r\n\x01"[random() % 5]);
        const char* const tokenEnd = buffered.begin() + token.size();

        std::int32_t quickId = 0, plainId = 0;
        if (const char* end = numbers::quickInteger(buffered.begin(), quickId)) {
            ++integersTaken;
            ASSERT_EQ(end, tokenEnd) << token;
            ASSERT_TRUE(testing_support::parseInteger(token, plainId)) << token;
            ASSERT_EQ(quickId, plainId) << token;
        }
        // As a record's id: the same tokens and value, and where the digits
        // are kept, they are the value's text.
        numbers::RecordId recordId;
        const char* const idEnd = numbers::quickInteger(buffered.begin(), recordId);
        ASSERT_EQ(idEnd, numbers::quickInteger(buffered.begin(), quickId)) << token;
        if (idEnd) {
            ASSERT_EQ(recordId.value(), plainId) << token;
            char copied[16], made[numbers::kNumberTextCapacity];
            const std::string copiedText(copied, numbers::formatInteger(copied, recordId));
            ASSERT_EQ(copiedText, std::string(made, numbers::formatInteger(made, plainId))) << token;
            integerTexts += recordId.holdsText();
        }

        numbers::QuickReal quick{};
        numbers::DecimalText text;
        const bool plain = testing_support::parseReal(token, text);
        // The parts' form takes the same tokens, with the same digits.
        numbers::QuickDigits part{};
        const char* const partEnd = numbers::quickDigits(buffered.begin(), part);
        const char* const quickEnd = numbers::quickReal(buffered.begin(), quick);
        ASSERT_EQ(partEnd, quickEnd) << token;
        if (partEnd) {
            ASSERT_EQ(part.magnitude, quick.magnitude()) << token;
            ASSERT_EQ(part.decimals, quick.decimals) << token;
            ASSERT_EQ(part.minus, quick.minus) << token;
            ASSERT_EQ(numbers::storeQuickDigits(part).packed(), numbers::storeQuickReal(quick).packed()) << token;
        }
        if (const char* end = quickEnd) {
            ++realsTaken;
            ASSERT_EQ(end, tokenEnd) << token;
            ASSERT_TRUE(plain) << token;
            const numbers::SixByteReal stored =
                numbers::toSixByteReal(numbers::decimalValue(text), errors::FailSite::SourceStore);
            ASSERT_EQ(numbers::storeQuickReal(quick).packed(), stored.packed()) << token;
            ASSERT_EQ(numbers::storedMagnitude(quick), std::fabs(stored.toLongDouble())) << token;
            ASSERT_EQ(quick.minus, text.minus) << token;
        } else if (plain && token.find_first_of("Ee") == std::string::npos) {
            // Left only when a part has more than seven digits.
            const std::size_t point = token.find('.');
            const std::size_t sign = token[0] == '-' || token[0] == '+';
            const std::size_t whole = (point == std::string::npos ? token.size() : point) - sign;
            const std::size_t fraction = point == std::string::npos ? 0 : token.size() - point - 1;
            ASSERT_TRUE(whole > 7 || fraction > 7 || whole + fraction == 0) << token;
        }
    }
    EXPECT_GT(integersTaken, cases / 10);
    EXPECT_GT(integerTexts, integersTaken / 2);
    EXPECT_GT(realsTaken, cases / 4);
}

// Every id of one to seven digits (every 997th without HEAVY_RANDOM_TESTS)
// as a token's kept digits: its value and its text, formatInteger's, from
// any bytes after the digits.
TEST(RecordIds, KeptDigitsAreTheValueAndItsText) {
    std::mt19937_64 random(20270102);
    const std::uint32_t step = testing_support::heavyRandomTests() ? 1 : 997;
    for (std::uint32_t v = 0; v < 10'000'000; v += step) {
        const std::string digits = std::to_string(v);
        char bytes[8];
        for (char& b : bytes) b = char(random());
        std::memcpy(bytes, digits.data(), digits.size());
        const numbers::RecordId id = numbers::RecordId::fromDigits(numbers::eightBytes(bytes), int(digits.size()));
        ASSERT_TRUE(id.holdsText()) << v;
        ASSERT_EQ(id.value(), std::int32_t(v));
        char text[16];
        ASSERT_EQ(std::string(text, numbers::formatInteger(text, id)), digits);
    }
    // A value is held as it is, whatever its sign.
    for (const std::int32_t v : {0, 7, -1, -2147483647 - 1, 2147483647, 1000000000}) {
        const numbers::RecordId id(v);
        EXPECT_FALSE(id.holdsText());
        EXPECT_EQ(id.value(), v);
        char copied[numbers::kNumberTextCapacity], made[numbers::kNumberTextCapacity];
        EXPECT_EQ(std::string(copied, numbers::formatInteger(copied, id)),
                  std::string(made, numbers::formatInteger(made, v)));
    }
}

// The quotient's leading bits give what one division gives, over random
// digit integers and over quotients that are short binary fractions (the
// digits 5^k times an integer), whose lower bits are all zero and which the
// division decides.
TEST(QuotientStore, EqualsTheDivision) {
    std::mt19937_64 random(20261231);
    const long cases = testing_support::randomCases(100'000, 10'000'000);
    for (long i = 0; i < cases; ++i) {
        const int decimals = int(random() % 8);
        std::uint64_t power = 1, fives = 1;
        for (int k = 0; k < decimals; ++k) power *= 10, fives *= 5;
        const std::uint64_t largest = 10'000'000 * power;
        const std::uint64_t digits =
            i % 2 ? 1 + random() % (largest - 1) : fives * (1 + random() % (largest / fives - 1));
        const bool minus = random() % 2;
        numbers::DecimalText text;
        text.digits.exact = digits;
        text.powerOfTen = -decimals;
        text.minus = minus;
        const numbers::SixByteReal plain =
            numbers::toSixByteReal(numbers::decimalValue(text), errors::FailSite::SourceStore);
        ASSERT_EQ(numbers::storeQuotient(digits, decimals, minus).packed(), plain.packed())
            << digits << " / 10^" << decimals;
    }
}

// A part as the scanners hand it over: its stored value and its sign.
struct Part {
    long double value;
    bool minus;
};

long double composed(std::initializer_list<Part> parts) {
    const auto magnitude = [](const Part& p) { return std::fabs(p.value); };
    return parts.size() == 2 ? numbers::composeAngle<2>(parts.begin(), magnitude)
                             : numbers::composeAngle<3>(parts.begin(), magnitude);
}

TEST(ComposeAngle, AnyMinusMakesItNegativeAndTheMagnitudesAdd) {
    EXPECT_EQ(composed({{-23, true}, {30, false}}), -23.5L);
    EXPECT_EQ(composed({{23, false}, {-30, true}}), -23.5L);
    EXPECT_EQ(composed({{0, true}, {30, false}}), -0.5L);  // "-0 30"
    EXPECT_EQ(composed({{0, false}, {0, false}, {-36, true}}), -0.01L);
    EXPECT_EQ(composed({{0, false}, {0, false}}), 0.0L);
    EXPECT_TRUE(std::signbit(composed({{0, true}, {0, false}, {0, false}})));
    // The store after it turns a negative zero into zero.
    EXPECT_TRUE(numbers::storeComposedWithinRange(composed({{0, true}, {0, false}})).isZero());
    EXPECT_FALSE(numbers::storeComposedWithinRange(composed({{0, true}, {0, false}})).isNegative());
}

}  // namespace

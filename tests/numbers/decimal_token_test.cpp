// Number tokens without a reader: the syntax whole and in pieces, and the
// scaling of the digit integer.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "errors/run_error.h"
#include "numbers/decimal_token.h"
#include "support/whole_token.h"
#include "numbers/number_text.h"
#include "numbers/six_byte_real.h"

namespace {

using numbers::DecimalText;

// The token scanned in two pieces split at `at`, as a reader's refill splits it.
template <typename Scanner>
bool scanSplit(Scanner& scanner, const std::string& token, std::size_t at) {
    const char* const begin = token.data();
    const char* const middle = begin + at;
    const char* const end = begin + token.size();
    if (scanner.scan(begin, middle) != middle) return false;
    return scanner.scan(middle, end) == end;
}

std::string fixed6(const DecimalText& text) {
    char buffer[numbers::kNumberTextCapacity];
    const numbers::SixByteReal v = numbers::toSixByteReal(numbers::decimalValue(text), errors::FailSite::SourceStore);
    return std::string(buffer, numbers::formatFixed(buffer, v, 6));
}

struct IntegerCase {
    const char* token;
    bool valid;
    std::int32_t value;
};

TEST(IntegerToken, SyntaxAndRangeWholeAndAtEverySplit) {
    const IntegerCase cases[] = {
        {"7", true, 7},
        {"+5", true, 5},
        {"-12", true, -12},
        {"007", true, 7},
        {"$1F", true, 31},
        {"-$10", true, -16},
        {"$FFFFFFFF", true, -1},
        {"$80000000", true, INT32_MIN},
        {"2147483647", true, INT32_MAX},
        {"2147483648", false, 0},
        {"-2147483648", false, 0},
        // Ten times a value that fits can pass 2^32: it must not wrap back
        // into range (4294967300 would otherwise read as 4).
        {"4294967300", false, 0},
        {"21474836470", false, 0},
        {"$100000000", false, 0},
        {"$", false, 0},
        {"+", false, 0},
        {"12a", false, 0},
        {"1.0", false, 0},
        {"++1", false, 0},
    };
    for (const IntegerCase& c : cases) {
        const std::string token = c.token;
        std::int32_t whole = 0;
        EXPECT_EQ(testing_support::parseInteger(token, whole), c.valid) << token;
        if (c.valid) {
            EXPECT_EQ(whole, c.value) << token;
        }
        for (std::size_t at = 0; at <= token.size(); ++at) {
            numbers::IntegerTokenScanner scanner;
            std::int32_t split = 0;
            const bool ok = scanSplit(scanner, token, at) && scanner.finish(split);
            EXPECT_EQ(ok, c.valid) << token << " split at " << at;
            if (c.valid) {
                EXPECT_EQ(split, c.value) << token << " split at " << at;
            }
        }
    }
}

struct RealCase {
    const char* token;
    const char* text;  // six decimals of the stored value, or nullptr when refused
};

TEST(RealToken, SyntaxAndValueWholeAndAtEverySplit) {
    const RealCase cases[] = {
        {"42.5", "42.500000"},
        {"-23.25", "-23.250000"},
        {".5", "0.500000"},
        {"5.", "5.000000"},
        {".", "0.000000"},
        {"4.25E1", "42.500000"},
        {"425e-1", "42.500000"},
        {"1E$FFFFFFFF", "0.100000"},
        {"0.0078125", "0.007813"},
        {"18446744073709551615E-19", "1.844674"},
        {"18446744073709551616E-19", "1.844674"},
        {"18446744073709551619E-19", "1.844674"},
        {"1E4998", nullptr},  // the exponent is in range; the value is not (see below)
        {"1E4999", nullptr},
        {"1E-4999", nullptr},
        {"+", nullptr},
        {"E5", nullptr},
        {"1E", nullptr},
        {"42,5", nullptr},
        {"1.2.3", nullptr},
        {"1e5x", nullptr},
    };
    for (const RealCase& c : cases) {
        const std::string token = c.token;
        DecimalText whole;
        const bool parsed = testing_support::parseReal(token, whole);
        // 1E4998 passes the syntax; its value is beyond the extended range.
        const bool valid = parsed && !std::isinf(numbers::decimalValue(whole));
        EXPECT_EQ(valid, c.text != nullptr) << token;
        if (c.text && valid) {
            EXPECT_EQ(fixed6(whole), c.text) << token;
        }
        for (std::size_t at = 0; at <= token.size(); ++at) {
            numbers::RealTokenScanner scanner;
            DecimalText split;
            const bool ok = scanSplit(scanner, token, at) && scanner.finish(split);
            EXPECT_EQ(ok, parsed) << token << " split at " << at;
            if (ok && parsed) {
                EXPECT_EQ(numbers::decimalValue(split), numbers::decimalValue(whole)) << token << " split at " << at;
            }
        }
    }
}

// The scanner stops at the byte that ends a token and leaves it.
TEST(RealToken, StopsAtAnyByteUpTo32) {
    for (int separator = 0; separator <= 32; ++separator) {
        const std::string text = std::string("12.5") + char(separator) + "7";
        numbers::RealTokenScanner scanner;
        const char* stop = scanner.scan(text.data(), text.data() + text.size());
        EXPECT_EQ(stop - text.data(), 4) << separator;
        DecimalText t;
        ASSERT_TRUE(scanner.finish(t));
        EXPECT_EQ(fixed6(t), "12.500000");
    }
}

}  // namespace

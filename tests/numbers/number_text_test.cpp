/*
 * Compares the text made from integers and stored reals with literal strings. A real case starts
 * as a decimal token, which is parsed, turned into a long double, stored in six bytes and then
 * formatted, so a failure can come from any step of that path. The expected texts therefore follow
 * the stored value: near a half, a token and its stored neighbour can round to different last
 * digits. Integers go straight to the formatter.
 */
#include <cmath>
#include <cstdint>
#include <string>

#include <ostream>

#include <gtest/gtest.h>

#include "errors/run_error.h"
#include "numbers/decimal_token.h"
#include "support/whole_token.h"
#include "numbers/number_text.h"

namespace {

using numbers::SixByteReal;
using numbers::toSixByteReal;

std::string fixed(SixByteReal v, int decimals) {
    char buffer[numbers::kNumberTextCapacity];
    // The returned end pointer bounds the text, so nothing here relies on a terminating zero in
    // the buffer.
    return std::string(buffer, numbers::formatFixed(buffer, v, decimals));
}

// The token read and stored as a list's angle is.
SixByteReal fromToken(const std::string& token) {
    numbers::DecimalText text;
    // This check does not stop the test: a token that fails to parse is reported by name and the
    // conversion below still runs.
    EXPECT_TRUE(testing_support::parseReal(token, text)) << token;
    return toSixByteReal(numbers::decimalValue(text), errors::FailSite::SourceStore);
}

TEST(FormatInteger, DigitsWithoutLeadingZerosOrPadding) {
    // INT32_MIN is the edge case, since its magnitude 2147483648 does not fit in an int32_t.
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "0"}, {7, "7"}, {-7, "-7"}, {10, "10"}, {-99, "-99"}, {123, "123"}, {1000, "1000"},
        {30507, "30507"}, {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"}};
    for (const auto& [value, text] : cases) {
        char buffer[numbers::kNumberTextCapacity];
        EXPECT_EQ(std::string(buffer, numbers::formatInteger(buffer, value)), text);
    }
}

struct FixedCase {
    const char* token;  // read and stored as the reader does
    const char* text;   // with six decimals
    friend void PrintTo(const FixedCase& c, std::ostream* os) { *os << c.token; }
};

class FormatFixedSix : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FormatFixedSix, StoredValueRoundedHalfAwayFromZero) {
    EXPECT_EQ(fixed(fromToken(GetParam().token), 6), GetParam().text) << GetParam().token;
}

// 0.0078125 is 7812.5 millionths, hence 7813. Between 1E36 and 1E37 the text changes to an
// exponent form: a minus or a space, 18 significant digits and a four-digit exponent. 1E37 shows
// E+0036 because its stored value lies just below 10^37.
INSTANTIATE_TEST_SUITE_P(
    Values, FormatFixedSix,
    ::testing::Values(
        FixedCase{"0", "0.000000"}, FixedCase{"42.5", "42.500000"}, FixedCase{"23.25", "23.250000"},
        // Exact halves at the seventh decimal round up, not to even.
        FixedCase{"0.0078125", "0.007813"}, FixedCase{"42.0078125", "42.007813"}, FixedCase{"0.0234375", "0.023438"},
        FixedCase{"-0.0078125", "-0.007813"},
        // The stored 40-bit value decides, not the decimal token.
        FixedCase{"179.9999995", "180.000000"}, FixedCase{"9.9999995", "9.999999"},
        FixedCase{"31.7263465", "31.726347"}, FixedCase{"44.8101375", "44.810137"},
        FixedCase{"-0.0000004", "-0.000000"}, FixedCase{"-0.0000005", "-0.000000"},
        FixedCase{"-0.00000051", "-0.000001"}, FixedCase{"0.0000005", "0.000000"}, FixedCase{"0.00000051", "0.000001"},
        FixedCase{"0.00000049", "0.000000"}, FixedCase{"0.00000001", "0.000000"},
        FixedCase{"999999.9999996", "1000000.000000"}, FixedCase{"-180", "-180.000000"},
        // Where the decimal exponent estimated from the binary one is one too
        // low, and is corrected.
        FixedCase{"10", "10.000000"}, FixedCase{"1000", "1000.000000"}, FixedCase{"0.001", "0.001000"},
        FixedCase{"99999.9999999", "100000.000000"},
        FixedCase{"3E-39", "0.000000"}, FixedCase{"0.5", "0.500000"}, FixedCase{"0.05", "0.050000"},
        // Large magnitudes: 18 significant digits, then zeros.
        FixedCase{"1E19", "10000000000001572900.000000"},
        FixedCase{"1E36", "999999999999966543000000000000000000.000000"},
        FixedCase{"1E37", " 9.99999999999724758E+0036"}, FixedCase{"-1E37", "-9.99999999999724758E+0036"},
        FixedCase{"1.7E38", " 1.70000000000001566E+0038"}));

// Rounding may add a whole digit, as 9.5 gives 10 and 99.96 gives 100.0, and -0.4 keeps its sign
// as -0. With 18 decimals 0.000001 shows twelve nines, because the stored value is slightly less
// than the token.
TEST(FormatFixed, OtherDecimalCounts) {
    const struct {
        const char* token;
        int decimals;
        const char* text;
    } cases[] = {
        {"42.5", 0, "43"},   {"0.5", 0, "1"},     {"0.4", 0, "0"},        {"-0.4", 0, "-0"},
        {"9.5", 0, "10"},    {"0", 0, "0"},       {"0.25", 1, "0.3"},     {"0.0078125", 3, "0.008"},
        {"1.5", 18, "1.500000000000000000"},      {"0.001", 2, "0.00"},   {"99.96", 1, "100.0"},
        {"0.000001", 18, "0.000000999999999999"}, {"123456789", 9, "123456789.000000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(fixed(fromToken(c.token), c.decimals), c.text) << c.token << " " << c.decimals;
}

}  // namespace

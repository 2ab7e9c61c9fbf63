// Fuzzes the number tokens without a reader.
//
// Input: byte 0 picks where the token is split in two pieces, as a reader's
// refill splits it; the rest, up to its first byte of 32 or below, is the
// token. What must hold:
// - the scanners stop at the first byte that ends a token, and never past it;
// - the token read in two pieces says exactly what it says read whole, as an
//   integer and as a real, down to the bits of the real's value;
// - a token the real syntax accepts gives a value that is finite, zero or
//   infinite, never a NaN, and its sign follows the minus sign.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "numbers/decimal_token.h"
#include "support/whole_token.h"

namespace {

template <typename Scanner>
const char* scanInTwo(Scanner& scanner, const char* begin, std::size_t at, const char* end) {
    const char* middle = begin + at;
    const char* stop = scanner.scan(begin, middle);
    if (stop != middle) return stop;
    return scanner.scan(middle, end);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::size_t length = 0;
    while (length < input.size() && static_cast<unsigned char>(input[length]) > 32) ++length;
    const char* const begin = input.data();
    const char* const tokenEnd = begin + length;
    const char* const inputEnd = begin + input.size();
    const std::size_t at = length == 0 ? 0 : data[0] % (length + 1);

    // Integers.
    std::int32_t wholeInteger = 0;
    const bool integerWhole = testing_support::parseInteger(std::string_view(begin, length), wholeInteger);
    numbers::IntegerTokenScanner integer;
    const char* stop = scanInTwo(integer, begin, at, inputEnd);
    if (stop > tokenEnd) std::abort();
    std::int32_t splitInteger = 0;
    const bool integerSplit = stop == tokenEnd && integer.finish(splitInteger);
    if (integerSplit != integerWhole || (integerWhole && splitInteger != wholeInteger)) std::abort();

    // Reals.
    numbers::DecimalText whole;
    const bool realWhole = testing_support::parseReal(std::string_view(begin, length), whole);
    numbers::RealTokenScanner real;
    stop = scanInTwo(real, begin, at, inputEnd);
    if (stop > tokenEnd) std::abort();
    numbers::DecimalText split;
    const bool realSplit = stop == tokenEnd && real.finish(split);
    if (realSplit != realWhole) std::abort();
    if (realWhole) {
        const long double a = numbers::decimalValue(whole);
        const long double b = numbers::decimalValue(split);
        if (std::memcmp(&a, &b, 10) != 0) std::abort();
        if (std::isnan(a)) std::abort();
        if (a != 0 && std::signbit(a) != whole.minus) std::abort();
    }
    return 0;
}

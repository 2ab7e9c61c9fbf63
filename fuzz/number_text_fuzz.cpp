// Fuzzes the number texts of the documents.
//
// Input: bytes 0..5 are a six-byte real as it lies in memory (missing bytes
// are 0). Every such pattern is a valid value: exponent byte 0 is zero, and
// every other exponent byte gives a finite value below 2^127. Byte 6, when
// present, picks a second number of decimals (0..18); bytes 7..10, when
// present, are a 32-bit integer for formatInteger.
//
// What must hold:
// - with 6 decimals and a magnitude below 10^11 the text is exactly the
//   stored value rounded to six decimals, a half away from zero, worked out
//   here in integer arithmetic, a minus kept even when every digit is 0;
// - larger fixed texts parse back to the value within what 18 significant
//   digits can carry, and hold nothing but zeros past those 18 digits;
// - from 10^36 on, the text has the scientific shape " d.<17 digits>E+dddd";
// - any number of decimals gives a text of that shape whose value is within
//   half a unit of its last decimal of the stored value (plus the 18-digit
//   limit), all within the buffer size the header promises;
// - formatInteger writes what printf's %d writes;
// - formatSixDecimals, the documents' shortcut, writes what formatFixed writes
//   with 6 decimals, within the same buffer.

#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "numbers/number_text.h"
#include "numbers/six_byte_real.h"

namespace {

[[noreturn]] void violated(const char* what, const std::string& text, long double value) {
    std::fprintf(stderr, "number text invariant violated: %s\n  value %.21Lg\n  text  \"%s\"\n",
                 what, value, text.c_str());
    std::abort();
}

// The text formatFixed writes, in a heap buffer of exactly the promised
// capacity so that a write past it is caught by the address checks.
std::string fixedText(numbers::SixByteReal v, int decimals) {
    std::unique_ptr<char[]> buffer(new char[numbers::kNumberTextCapacity]);
    char* const end = numbers::formatFixed(buffer.get(), v, decimals);
    const std::ptrdiff_t length = end - buffer.get();
    if (length <= 0 || length > numbers::kNumberTextCapacity)
        violated("the text is empty or longer than the buffer", "", v.toLongDouble());
    return std::string(buffer.get(), static_cast<std::size_t>(length));
}

// The stored magnitude times 10^6, rounded half away from zero: exact, since
// the value is its 40-bit significand times a power of two.
std::uint64_t microUnits(numbers::SixByteReal v) {
    const int shift = 39 - v.binaryExponent();  // value = significand / 2^shift
    // Only magnitudes below 10^11 < 2^37 come here, so shift is at least 3.
    const unsigned __int128 scaled = static_cast<unsigned __int128>(v.significand()) * 1000000u;
    // scaled < 2^60: from a shift of 62 on the value is below a quarter unit.
    if (shift >= 62) return 0;
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    return static_cast<std::uint64_t>((scaled + half) >> shift);
}

std::string expectedSixDecimals(numbers::SixByteReal v) {
    const std::uint64_t units = microUnits(v);
    char text[48];
    std::snprintf(text, sizeof text, "%s%llu.%06llu", v.isNegative() ? "-" : "",
                  static_cast<unsigned long long>(units / 1000000),
                  static_cast<unsigned long long>(units % 1000000));
    return text;
}

bool allDigits(const std::string& s, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

// " d.ddddddddddddddddddE+dddd": sign or blank, 18 digits, a four-digit exponent.
void checkScientific(const std::string& t, long double x) {
    const bool shaped = t.size() == 26 && (t[0] == ' ' || t[0] == '-') &&
                        std::isdigit(static_cast<unsigned char>(t[1])) && t[1] != '0' &&
                        t[2] == '.' && allDigits(t, 3, 20) && t[20] == 'E' && t[21] == '+' &&
                        allDigits(t, 22, 26);
    if (!shaped) violated("not the scientific shape", t, x);
    if ((t[0] == '-') != (x < 0)) violated("the scientific sign is wrong", t, x);
    const int exponent = std::atoi(t.c_str() + 22);
    if (exponent < 36 || exponent > 38) violated("a scientific exponent out of range", t, x);
    const long double back = std::strtold(t.c_str(), nullptr);
    if (std::fabs(back - x) > std::fabs(x) * 1e-16L)
        violated("the scientific text does not parse back to the value", t, x);
}

// [-]digits[.decimals], the integer part without leading zeros.
void checkFixed(const std::string& t, long double x, int decimals) {
    const std::size_t start = t[0] == '-' ? 1 : 0;
    if ((start == 1) != (x < 0)) violated("the sign is wrong", t, x);
    const std::size_t point = t.find('.');
    const std::size_t intEnd = point == std::string::npos ? t.size() : point;
    if (intEnd == start || !allDigits(t, start, intEnd))
        violated("the integer part is not digits", t, x);
    if (t[start] == '0' && intEnd - start > 1) violated("the integer part has a leading zero", t, x);
    if (decimals == 0) {
        if (point != std::string::npos) violated("a point with no decimals", t, x);
    } else {
        if (point == std::string::npos || t.size() - point - 1 != std::size_t(decimals) ||
            !allDigits(t, point + 1, t.size()))
            violated("not exactly the asked number of decimals", t, x);
    }

    // Past the 18 significant digits formed, every digit is 0.
    int significant = 0;
    for (std::size_t i = start; i < t.size(); ++i) {
        if (t[i] == '.') continue;
        if (significant == 0 && t[i] == '0') continue;
        if (++significant > 18 && t[i] != '0') violated("a nonzero digit past the 18th", t, x);
    }

    // Within half a unit of the last decimal, plus what 18 digits can carry.
    const long double back = std::strtold(t.c_str(), nullptr);
    const long double ax = std::fabs(x);
    const long double digitsLimit = ax > 0 ? 2 * std::pow(10.0L, std::floor(std::log10(ax)) - 16) : 0;
    const long double allowed = 0.5L * std::pow(10.0L, -decimals) + digitsLimit + ax * 1e-18L;
    if (std::fabs(back - x) > allowed) violated("the text does not parse back to the value", t, x);
}

void checkFormatFixed(numbers::SixByteReal v, int decimals) {
    const long double x = v.toLongDouble();
    const std::string t = fixedText(v, decimals);

    if (v.isZero()) {
        const std::string zero = decimals == 0 ? "0" : "0." + std::string(std::size_t(decimals), '0');
        if (t != zero) violated("zero is not written as zero", t, x);
        return;
    }
    if (decimals == 6 && std::fabs(x) < 1e11L) {
        const std::string expected = expectedSixDecimals(v);
        if (t != expected) violated(("not the exact rounding " + expected).c_str(), t, x);
        return;
    }
    if (t.find('E') != std::string::npos) {
        // 18 digits of a value just below 10^36 may round up to it.
        if (std::fabs(x) < 9.99999999999999999e35L)
            violated("the scientific form below 10^36", t, x);
        checkScientific(t, x);
        return;
    }
    if (std::fabs(x) >= 1e36L) violated("the fixed form from 10^36 on", t, x);
    checkFixed(t, x, decimals);
}

void checkSixDecimals(numbers::SixByteReal v) {
    std::unique_ptr<char[]> buffer(new char[numbers::kNumberTextCapacity]);
    char* const end = numbers::formatSixDecimals(buffer.get(), v);
    const std::string t(buffer.get(), static_cast<std::size_t>(end - buffer.get()));
    if (t != fixedText(v, 6)) violated("formatSixDecimals differs from formatFixed", t, v.toLongDouble());
}

void checkFormatInteger(std::int32_t value) {
    std::unique_ptr<char[]> buffer(new char[numbers::kNumberTextCapacity]);
    char* const end = numbers::formatInteger(buffer.get(), value);
    const std::string t(buffer.get(), static_cast<std::size_t>(end - buffer.get()));
    char expected[16];
    std::snprintf(expected, sizeof expected, "%d", static_cast<int>(value));
    if (t != expected) violated("formatInteger differs from %d", t, value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::array<std::uint8_t, 6> pattern{};
    std::memcpy(pattern.data(), data, size < 6 ? size : 6);
    const numbers::SixByteReal v = numbers::SixByteReal::fromBytes(pattern);

    checkFormatFixed(v, 6);
    checkSixDecimals(v);
    if (size > 6) checkFormatFixed(v, data[6] % 19);
    if (size >= 11) {
        std::uint32_t bits;
        std::memcpy(&bits, data + 7, 4);
        checkFormatInteger(static_cast<std::int32_t>(bits));
    }
    return 0;
}

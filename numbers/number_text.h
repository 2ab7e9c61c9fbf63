#pragma once
// The number texts of the documents and of the console count. Both write into
// the caller's buffer and return the end of what they wrote; nothing is
// allocated per number.

#include <array>
#include <cstdint>
#include <cstring>

#include "numbers/always_inline.h"
#include "numbers/coordinate.h"
#include "numbers/record_id.h"
#include "numbers/six_byte_real.h"

namespace numbers {

// Room enough for any text below: sign, 36 integer digits, point, 18 decimals.
inline constexpr int kNumberTextCapacity = 64;

// Decimal digits without leading zeros, "-" before a negative value. Writes
// up to three bytes past the text's end (never past kNumberTextCapacity).
inline char* formatInteger(char* out, std::int32_t value);

// Fixed-point text with `decimals` (0..18) decimal digits; the documents pass
// 6. Below 10^11 in magnitude this is the exact stored value rounded to that
// many decimals, a half away from zero; from 10^36 on it is the scientific
// form " d.ddddddddddddddddE+dddd".
char* formatFixed(char* out, numbers::SixByteReal value, int decimals);

namespace detail {

// "00" to "99", so that digits go out two at a time.
inline constexpr auto kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = char('0' + i / 10);
        pairs[2 * i + 1] = char('0' + i % 10);
    }
    return pairs;
}();

inline char* putPair(char* out, std::uint32_t pair) {
    std::memcpy(out, &kDigitPairs[2 * pair], 2);
    return out + 2;
}

inline constexpr std::uint64_t kFixedPointLimit = 1'000'000'000;  // units from here on: putLargeUnits

// The numbers 0 to 999 as texts, each in four bytes, so that they go four
// bytes at a time: `whole` without leading zeros, the count of its digits in
// its last byte (what follows the digits is written over by what comes
// next), and `three` as exactly three digits, leading zeros included (the
// last byte unused). Side by side in one table, so that one address serves
// both.
struct DigitTexts {
    std::array<char, 4> whole;
    std::array<char, 4> three;
};
inline constexpr auto kDigitTexts = [] {
    std::array<DigitTexts, 1000> texts{};
    for (int i = 0; i < 1000; ++i) {
        const int length = i < 10 ? 1 : i < 100 ? 2 : 3;
        for (int k = length - 1, v = i; k >= 0; --k, v /= 10) texts[i].whole[k] = char('0' + v % 10);
        texts[i].whole[3] = char(length);
        texts[i].three[0] = char('0' + i / 100);
        texts[i].three[1] = char('0' + i / 10 % 10);
        texts[i].three[2] = char('0' + i % 10);
    }
    return texts;
}();

// units / 10^6 with six decimals, for units of 10^9 and more.
char* putLargeUnits(char* out, std::uint64_t units);

// formatInteger for negative values and those of 10^9 and more.
char* formatOtherInteger(char* out, std::int32_t value);

}  // namespace detail

namespace detail {

// The exponent bytes whose values' six-decimal text is made inline: from
// 2^-21 (byte 108; below it value * 10^6 is under a half, the text zero)
// to below 2^9 (byte 137; value * 10^6 then stays below 512 * 10^6, short
// of the 10^9 from which putLargeUnits takes over). Every angle in degrees
// or minutes of a degree but the smallest lies there.
inline constexpr unsigned kInlineLowestByte = 108;
inline constexpr unsigned kInlineHighestByte = 137;

// formatSixDecimals for the exponent bytes outside the inline range.
char* formatOtherSixDecimals(char* out, numbers::SixByteReal value);

// The text of a value whose exponent byte lies in the inline range: the
// value is m / 2^s with a 40-bit m and s = 168 - byte (31 to 60), so value *
// 10^6 is m * 10^6 (below 2^60) shifted right by s, and the first bit
// shifted out decides the rounding, a half away from zero.
NUMBERS_ALWAYS_INLINE char* putInlineSixDecimals(char* out, std::uint64_t packed) {
    const int s = 168 - int(packed & 0xFF);
    // The 39 fraction bits under the leading one (the value is not zero),
    // which takes the sign's place just above them.
    const std::uint64_t significand = (packed >> 8) | (std::uint64_t(1) << 39);
    // The first bit shifted out added: one shift less, then halved.
    const std::uint64_t units = (((significand * 1'000'000) >> (s - 1)) + 1) >> 1;
    // The sign is the top one of the 48 bits.
    *out = '-';
    out += packed >> 47;
    // The whole part, then the millionths as two groups of three digits,
    // each from the tables four bytes at a time. units / 10^6 on the 64 bits
    // at once: 1 125 899 907 is 2^50 / 10^6 rounded up, exact for every
    // dividend below 2^32 (units stay below 512 * 10^6).
    const std::uint64_t whole = (units * 1'125'899'907) >> 50;
    const std::uint64_t millionths = units - whole * 1'000'000;
    const std::uint64_t thousandths = (millionths * 274'877'907) >> 38;  // 2^38 / 1000 rounded up, exact below 2^32
    // The whole text as one word, its count of digits in the top byte (the
    // last in memory: the words here are little-endian, as the tokens are).
    std::uint32_t wholeText;
    std::memcpy(&wholeText, kDigitTexts[whole].whole.data(), 4);
    std::memcpy(out, &wholeText, 4);
    out += wholeText >> 24;
    *out++ = '.';
    std::memcpy(out, kDigitTexts[thousandths].three.data(), 4);
    std::memcpy(out + 3, kDigitTexts[millionths - thousandths * 1000].three.data(), 4);
    return out + 6;
}

NUMBERS_ALWAYS_INLINE bool inInlineRange(std::uint64_t packed) {
    return unsigned(packed & 0xFF) - kInlineLowestByte <= kInlineHighestByte - kInlineLowestByte;
}

}  // namespace detail

// formatFixed(out, value, 6), the documents' text, worked out on integers
// for magnitudes below 2^36 (about 6.9 * 10^10), which every angle has; below
// 10^11 that is exactly formatFixed's text. The usual angles inline, the rest
// (zero, the smallest, from 512 on) out of line.
inline char* formatSixDecimals(char* out, numbers::SixByteReal value) {
    if (!detail::inInlineRange(value.packed())) return detail::formatOtherSixDecimals(out, value);
    return detail::putInlineSixDecimals(out, value.packed());
}

// A coordinate's six-decimal text: the token's own digits where it holds
// them (numbers/coordinate.h says why they are the stored value's text),
// else the text of its stored value. Writes up to three bytes past the end.
NUMBERS_ALWAYS_INLINE char* formatSixDecimals(char* out, const numbers::Coordinate& value) {
    if (value.holdsText()) return value.copyText(out);
    return formatSixDecimals(out, value.value());
}

// formatSixDecimals where it is made without a call: a text held, or a
// stored value in the inline range; null for any other, for the caller to
// form its record again by the general texts.
NUMBERS_ALWAYS_INLINE char* formatSixDecimalsInline(char* out, const numbers::Coordinate& value) {
    if (value.holdsText()) return value.copyText(out);
    const std::uint64_t packed = value.value().packed();
    if (!detail::inInlineRange(packed)) return nullptr;
    return detail::putInlineSixDecimals(out, packed);
}

// A record's id: the token's own digits where it holds them, else the text
// of its value. Writes up to seven bytes past the end.
NUMBERS_ALWAYS_INLINE char* formatInteger(char* out, const numbers::RecordId& id) {
    if (id.holdsText()) return id.copyText(out);
    return formatInteger(out, id.value());
}

// Ids and counts are below 10^9 and not negative: groups of three digits
// from the tables, the first without its leading zeros.
inline char* formatInteger(char* out, std::int32_t value) {
    if (value < 0 || value >= 1'000'000'000) return detail::formatOtherInteger(out, value);
    const std::uint32_t v = std::uint32_t(value);
    if (v < 1000) {
        std::memcpy(out, detail::kDigitTexts[v].whole.data(), 4);
        return out + detail::kDigitTexts[v].whole[3];
    }
    if (v < 1'000'000) {
        const std::uint32_t high = v / 1000;
        std::memcpy(out, detail::kDigitTexts[high].whole.data(), 4);
        out += detail::kDigitTexts[high].whole[3];
        std::memcpy(out, detail::kDigitTexts[v - high * 1000].three.data(), 4);
        return out + 3;
    }
    const std::uint32_t high = v / 1'000'000;
    const std::uint32_t rest = v - high * 1'000'000;
    const std::uint32_t middle = rest / 1000;
    std::memcpy(out, detail::kDigitTexts[high].whole.data(), 4);
    out += detail::kDigitTexts[high].whole[3];
    std::memcpy(out, detail::kDigitTexts[middle].three.data(), 4);
    std::memcpy(out + 3, detail::kDigitTexts[rest - middle * 1000].three.data(), 4);
    return out + 6;
}

}  // namespace numbers

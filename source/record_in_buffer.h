#pragma once
// A record's tokens read straight from the reader's buffer, when the record
// lies there whole, each token ended by a byte up to 32 before the buffer's
// end, and its tokens take the common shapes only (numbers/quick_token.h).
// Anything else (hexadecimal, an exponent, more than seven digits before or
// after the point, a token that runs to the end of the buffer, a byte that
// breaks the syntax, a Ctrl+Z, a record whose tokens lie on more than one
// line) is left untouched, for the token scanners to decide from the
// record's start. No token taken here can be too large to store (below
// 10^7), so nothing read here can fail.

#include <array>
#include <cstdint>

#include "numbers/always_inline.h"
#include "numbers/quick_token.h"

namespace source {

// The separators between the tokens of a record on one line: the bytes 0 to
// 32, except Ctrl+Z, which ends the data, and CR and LF, which end the line
// (and are counted, by the slower path).
inline constexpr std::array<bool, 256> kSeparatorsInLine = [] {
    std::array<bool, 256> separators{};
    for (int c = 0; c <= ' '; ++c) separators[std::size_t(c)] = c != 26 && c != '\r' && c != '\n';
    return separators;
}();

// Separators up to the next token's first byte, or a line end, a Ctrl+Z or
// the buffer's stop byte.
NUMBERS_ALWAYS_INLINE const char* skipInLine(const char* p) {
    while (kSeparatorsInLine[static_cast<unsigned char>(*p)]) ++p;
    return p;
}

// The id and `count` angle parts, each as the scanners would read it.
// Returns where the last one ends, or nullptr when any of them is not for
// this path.
NUMBERS_ALWAYS_INLINE const char* quickPart(const char* p, numbers::QuickReal& part) { return numbers::quickReal(p, part); }
NUMBERS_ALWAYS_INLINE const char* quickPart(const char* p, numbers::QuickDigits& part) {
    return numbers::quickDigits(p, part);
}

// Parts of either shape: the bytes of decimal degrees, for a text copied
// from them, or the digits of the parts of forms 2 and 3, composed at once.
// The record starts at `p`, where the separators before it have been passed.
template <int count, typename Part>
NUMBERS_ALWAYS_INLINE const char* recordInBuffer(const char* p, numbers::RecordId& id, Part (&parts)[count]) {
    p = numbers::quickInteger(p, id);
    // Unrolled: each part's words stay in registers for what is made of them.
#pragma GCC unroll 8
    for (int i = 0; i < count && p; ++i) p = quickPart(skipInLine(p), parts[i]);
    return p;
}

}  // namespace source

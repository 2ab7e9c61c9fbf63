#pragma once
// Charset: the character set the terminal talks in, as the locale names it:
// UTF-8, or one of the single-byte sets that hold Cyrillic (CP1251, KOI8-R,
// KOI8-U, ISO-8859-5, CP866, ...), whose 256 characters are taken from the C
// library's iconv once, when the set is chosen. Any other set counts as
// UTF-8: the dialogue is Cyrillic, and a terminal that shows Cyrillic in
// none of those sets is nearly always a UTF-8 one.
//
// A byte that is no character in the set (a byte of a name typed in another
// encoding) becomes a byte character, U+DC80..U+DCFF, which holds the byte
// and turns back into that byte: so a typed name keeps the bytes typed. Such
// characters are lone surrogates, which no text holds; on screen they show
// as U+FFFD.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "console/utf8.h"

namespace console {

constexpr char32_t byteCharacter(unsigned char byte) { return 0xDC00 + byte; }
constexpr bool isByteCharacter(char32_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

class Charset {
public:
    static const Charset& utf8();
    // The set of the locale's LC_CTYPE (from LC_ALL, LC_CTYPE or LANG); when
    // that locale is not installed, the set its name gives after the dot.
    static Charset ofLocale();
    // The set iconv knows by `codeset`; UTF-8 for any set that is not a
    // single-byte one, with ASCII below 128, holding every Cyrillic letter
    // from U+0410 to U+044F.
    static Charset named(std::string_view codeset);

    bool isUtf8() const { return utf8_; }
    // The character at the front of `bytes` (not empty) and how many bytes it
    // took; length 0 when the bytes so far may still become one character.
    Utf8Step decodeStep(std::string_view bytes) const;
    // All of `bytes`; the bytes of a sequence cut short as byte characters.
    std::u32string decode(std::string_view bytes) const;
    // Appends `c` in the set: a byte character as its byte; a character the
    // set lacks as a look-alike (box lines as - | +, blocks as #) or '?'.
    void append(std::string& out, char32_t c) const;
    std::string encode(std::u32string_view text) const;

private:
    bool utf8_ = true;
    std::array<char32_t, 128> high_{};  // bytes 0x80..0xFF; 0 where a byte is no character
};

}  // namespace console

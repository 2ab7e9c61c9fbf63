#pragma once
// UTF-8, the terminal's encoding: characters to bytes and back. A byte that
// cannot start or continue a valid sequence becomes U+FFFD, one per byte.

#include <cstddef>
#include <string>
#include <string_view>

namespace console {

inline constexpr char32_t kReplacement = U'\uFFFD';

struct Utf8Step {
    char32_t character;
    std::size_t length;  // bytes used; 0 when the bytes so far could still
                         // become a valid sequence and more are needed
};

// Decodes the character at the front of `bytes` (which must not be empty).
Utf8Step decodeUtf8Step(std::string_view bytes);

// Decodes all of `bytes`; a sequence cut short at the end becomes U+FFFD.
std::u32string decodeUtf8(std::string_view bytes);

// A control or C1 character would act on the terminal instead of showing,
// and a lone surrogate is no character: such are shown as U+FFFD.
char32_t displayable(char32_t c);

// Appends the UTF-8 form of `c`; surrogates and values past U+10FFFF are
// written as U+FFFD.
void appendUtf8(std::string& out, char32_t c);
std::string encodeUtf8(std::u32string_view text);

}  // namespace console

#pragma once
// The keys of a terminal's input bytes: characters in the terminal's
// character set, the break, and the escape sequences of keys that type no
// character.

#include <cstddef>
#include <string_view>

#include "console/charset.h"

namespace console {

// The characters the console's rules name.
namespace keys {
inline constexpr char32_t kBreak = 3;        // Ctrl+C
inline constexpr char32_t kBell = 7;         // Ctrl+G
inline constexpr char32_t kBackspace = 8;    // Ctrl+H, and what the Backspace key types
inline constexpr char32_t kLineFeed = 10;    // Ctrl+J
inline constexpr char32_t kEnter = 13;       // carriage return, Ctrl+M
inline constexpr char32_t kCtrlZ = 26;       // ends a list typed into the window
inline constexpr char32_t kEscape = 27;
inline constexpr char32_t kSpace = 32;
inline constexpr char32_t kDelete = 127;     // what most terminals send for Backspace
}  // namespace keys

// One step of reading the terminal's input bytes.
struct TerminalKey {
    enum class Kind {
        Character,   // `character` was typed
        Break,       // Ctrl+C
        Swallowed,   // a key that types no character (arrows, function keys)
        Unfinished,  // the bytes so far may still become a longer sequence
    };
    Kind kind;
    char32_t character;
    std::size_t length;  // bytes used; 0 when Unfinished
};

// Decodes the key at the front of `bytes` (not empty). `waitedEnough` says
// that no more bytes came within the short wait after an unfinished start,
// which then stands for what it is: a lone Esc is 27, the lead byte of a
// character cut short its byte character. A byte that is no character in
// `charset` is its byte character (see charset.h).
TerminalKey decodeTerminalKey(std::string_view bytes, bool waitedEnough,
                              const Charset& charset = Charset::utf8());

}  // namespace console

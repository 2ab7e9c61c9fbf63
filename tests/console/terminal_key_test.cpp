// Reading the terminal's key bytes, and the UTF-8 forms under them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/posix/terminal_device.h"
#include "console/utf8.h"

namespace {

using console::decodeTerminalKey;
using Kind = console::TerminalKey::Kind;

struct KeyCase {
    std::string bytes;
    bool waitedEnough;
    Kind kind;
    char32_t character;
    std::size_t length;
};

const KeyCase kKeyCases[] = {
    {"a", false, Kind::Character, U'a', 1},
    {"\r", false, Kind::Character, 13, 1},
    {"\x7f", false, Kind::Character, 8, 1},  // Backspace as most terminals send it
    {"\b", false, Kind::Character, 8, 1},
    {"\x03", false, Kind::Break, 0, 1},
    {"\x1a", false, Kind::Character, 26, 1},
    {std::string(1, '\0'), false, Kind::Character, 0, 1},
    // Esc alone: unknown until the short wait is over
    {"\x1b", false, Kind::Unfinished, 0, 0},
    {"\x1b", true, Kind::Character, 27, 1},
    {"\x1bx", false, Kind::Character, 27, 1},          // Alt+x: Esc, then x
    {"\x1b\x1b[A", false, Kind::Character, 27, 1},     // Esc before an arrow
    // keys that type nothing
    {"\x1b[A", false, Kind::Swallowed, 0, 3},          // up
    {"\x1b[Ab", false, Kind::Swallowed, 0, 3},
    {"\x1bOB", false, Kind::Swallowed, 0, 3},          // down, application mode
    {"\x1b[1;5C", false, Kind::Swallowed, 0, 6},       // Ctrl+right
    {"\x1b[5~", false, Kind::Swallowed, 0, 4},         // page up
    {"\x1b[15~", false, Kind::Swallowed, 0, 5},        // F5
    {"\x1bOP", false, Kind::Swallowed, 0, 3},          // F1
    {"\x1b[[A", false, Kind::Swallowed, 0, 4},         // F1 on the Linux console
    {"\x1b[1;", false, Kind::Unfinished, 0, 0},
    {"\x1b[1;", true, Kind::Swallowed, 0, 4},
    {"\x1bO", false, Kind::Unfinished, 0, 0},
    {"\x1bO", true, Kind::Character, 27, 1},           // Esc, then O
    {"\x1b[1\x01", false, Kind::Swallowed, 0, 3},      // broken off by a control byte
    // UTF-8; a byte that is no part of a character is its byte character,
    // one byte at a time, so that a name keeps the bytes typed
    {"\xd0\xb6", false, Kind::Character, U'ж', 2},
    {"\xe2\x82\xac", false, Kind::Character, U'€', 3},
    {"\xf0\x9f\x98\x80", false, Kind::Character, U'\U0001F600', 4},
    {"\xd0", false, Kind::Unfinished, 0, 0},
    {"\xd0", true, Kind::Character, console::byteCharacter(0xd0), 1},
    {"\xe2\x82", true, Kind::Character, console::byteCharacter(0xe2), 1},
    {"\xff", false, Kind::Character, console::byteCharacter(0xff), 1},
    {"\xe9.txt", false, Kind::Character, console::byteCharacter(0xe9), 1},  // Latin-1 é
    {"\xc0\x80", false, Kind::Character, console::byteCharacter(0xc0), 1},      // overlong
    {"\xed\xa0\x80", false, Kind::Character, console::byteCharacter(0xed), 1},  // surrogate
    {"\xf4\x90\x80\x80", false, Kind::Character, console::byteCharacter(0xf4), 1},  // past U+10FFFF
    {"\xd0" "a", false, Kind::Character, console::byteCharacter(0xd0), 1},
};

TEST(TerminalKey, DecodesEachKindOfKey) {
    for (const KeyCase& c : kKeyCases) {
        const console::TerminalKey key = decodeTerminalKey(c.bytes, c.waitedEnough);
        SCOPED_TRACE(testing::PrintToString(c.bytes) + (c.waitedEnough ? " waited" : ""));
        EXPECT_EQ(key.kind, c.kind);
        EXPECT_EQ(key.length, c.length);
        if (c.kind == Kind::Character) {
            EXPECT_EQ(key.character, c.character);
        }
    }
}

// Everything a burst of keys yields, as the device reads it.
std::u32string typedCharacters(std::string bytes) {
    std::u32string typed;
    while (!bytes.empty()) {
        const console::TerminalKey key = decodeTerminalKey(bytes, true);
        if (key.kind == Kind::Character) typed.push_back(key.character);
        if (key.kind == Kind::Break) typed.push_back(U'!');
        bytes.erase(0, key.length);
    }
    return typed;
}

TEST(TerminalKey, ABurstYieldsOnlyTheTypedCharacters) {
    EXPECT_EQ(typedCharacters("a\x1b[Ab\x1bOPc\x7f\x1b[3~д\r\x03"), U"abc\bд\r!");
}

struct Utf8Case {
    char32_t character;
    std::string bytes;
};

// Each length's first and last character, where a wrong bound would choose
// the wrong length, and characters that have no encoding of their own.
const Utf8Case kUtf8Cases[] = {
    {0x00, std::string(1, '\0')},
    {0x7F, "\x7f"},
    {0x80, "\xc2\x80"},
    {U'ж', "\xd0\xb6"},
    {0x7FF, "\xdf\xbf"},
    {0x800, "\xe0\xa0\x80"},
    {U'€', "\xe2\x82\xac"},
    {0xD7FF, "\xed\x9f\xbf"},
    {0xE000, "\xee\x80\x80"},
    {0xFFFF, "\xef\xbf\xbf"},
    {0x10000, "\xf0\x90\x80\x80"},
    {0x10FFFF, "\xf4\x8f\xbf\xbf"},
};

TEST(Utf8, EachCharacterHasItsBytesAndTheyDecodeBackToIt) {
    for (const Utf8Case& c : kUtf8Cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(console::encodeUtf8(std::u32string(1, c.character)), c.bytes);
        EXPECT_EQ(console::decodeUtf8(c.bytes), std::u32string(1, c.character));
    }
    const std::u32string text = U"Брой точки: 12 € \U0001F600 \u00e9";
    EXPECT_EQ(console::decodeUtf8(console::encodeUtf8(text)), text);
}

TEST(Utf8, WhatHasNoEncodingBecomesTheReplacementCharacter) {
    for (char32_t c : {char32_t(0xD800), char32_t(0xDFFF), char32_t(0x110000)})
        EXPECT_EQ(console::encodeUtf8(std::u32string(1, c)), "\xef\xbf\xbd") << std::hex << std::uint32_t(c);
    EXPECT_EQ(console::decodeUtf8("a\xe2\x82"), U"a\uFFFD");
}

}  // namespace

#include "console/terminal_keys.h"


namespace console {

TerminalKey decodeTerminalKey(std::string_view bytes, bool waitedEnough, const Charset& charset) {
    using Kind = TerminalKey::Kind;
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char first = byteAt(0);

    if (first == keys::kBreak) return {Kind::Break, 0, 1};
    if (first == keys::kDelete || first == keys::kBackspace) return {Kind::Character, keys::kBackspace, 1};
    if (first == keys::kEscape) {
        if (bytes.size() == 1) {
            return waitedEnough ? TerminalKey{Kind::Character, keys::kEscape, 1}
                                : TerminalKey{Kind::Unfinished, 0, 0};
        }
        const unsigned char second = byteAt(1);
        if (second == '[') {
            // CSI: parameter and intermediate bytes, then one final byte.
            // The Linux console's F1..F5 are ESC [ [ and one letter.
            if (bytes.size() >= 3 && byteAt(2) == '[') {
                if (bytes.size() >= 4) return {Kind::Swallowed, 0, 4};
                return waitedEnough ? TerminalKey{Kind::Swallowed, 0, 3}
                                    : TerminalKey{Kind::Unfinished, 0, 0};
            }
            std::size_t i = 2;
            while (i < bytes.size() && byteAt(i) >= 0x20 && byteAt(i) <= 0x3f) ++i;
            if (i == bytes.size()) {
                return waitedEnough ? TerminalKey{Kind::Swallowed, 0, i}
                                    : TerminalKey{Kind::Unfinished, 0, 0};
            }
            if (byteAt(i) >= 0x40 && byteAt(i) <= 0x7e) return {Kind::Swallowed, 0, i + 1};
            return {Kind::Swallowed, 0, i};  // broken off: the odd byte stands alone
        }
        if (second == 'O') {
            // SS3: one more byte names the key (F1..F4, keypad, arrows).
            if (bytes.size() >= 3) return {Kind::Swallowed, 0, 3};
            return waitedEnough ? TerminalKey{Kind::Character, keys::kEscape, 1}
                                : TerminalKey{Kind::Unfinished, 0, 0};
        }
        // Esc followed by anything else: the Esc key, then that key (as Alt
        // with a key sends it).
        return {Kind::Character, keys::kEscape, 1};
    }

    const Utf8Step step = charset.decodeStep(bytes);
    if (step.length > 0) return {Kind::Character, step.character, step.length};
    return waitedEnough ? TerminalKey{Kind::Character, byteCharacter(first), 1}
                        : TerminalKey{Kind::Unfinished, 0, 0};
}

}  // namespace console

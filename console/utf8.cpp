/*
 * Converts between UTF-8 bytes and code points, and replaces characters that have no printable
 * form. Decoding rests on one strict step that the whole-string decoder repeats until its input is
 * used up; encoding likewise appends one character at a time. Malformed input never stops a
 * conversion: it becomes kReplacement.
 */
#include "console/utf8.h"

namespace console {

// Needs at least one byte. Length 0 means the bytes are a valid but incomplete start; an error
// uses up one byte, so decoding resumes at the very next one.
Utf8Step decodeUtf8Step(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) return {lead, 1};

    std::size_t length;
    char32_t value;
    char32_t smallest;  // below it the form is overlong
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, smallest = 0x10000;
    } else {
        return {kReplacement, 1};  // a continuation byte, C0, C1 or F5..FF
    }

    for (std::size_t i = 1; i < length; ++i) {
        if (i == bytes.size()) return {0, 0};
        const auto next = static_cast<unsigned char>(bytes[i]);
        if ((next & 0xC0) != 0x80) return {kReplacement, 1};
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        value = (value << 6) | (next & 0x3F);
        // Refuse as early as the second byte tells: overlong 3- and 4-byte
        // forms, surrogates, and values past U+10FFFF.
        if (i == 1) {
            // Without these checks a hopeless start such as ED A0 would be reported as incomplete,
            // and a caller would wait for a third byte in vain.
            if (lead == 0xE0 && next < 0xA0) return {kReplacement, 1};
            if (lead == 0xED && next > 0x9F) return {kReplacement, 1};
            if (lead == 0xF0 && next < 0x90) return {kReplacement, 1};
            if (lead == 0xF4 && next > 0x8F) return {kReplacement, 1};
        }
    }
    if (value < smallest) return {kReplacement, 1};
    return {value, length};
}

std::u32string decodeUtf8(std::string_view bytes) {
    std::u32string text;
    while (!bytes.empty()) {
        const Utf8Step step = decodeUtf8Step(bytes);
        // A cut-off tail yields one replacement, however many bytes it has; going on with length 0
        // would loop forever.
        if (step.length == 0) {
            text.push_back(kReplacement);
            break;
        }
        text.push_back(step.character);
        bytes.remove_prefix(step.length);
    }
    return text;
}

void appendUtf8(std::string& out, char32_t c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacement;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string encodeUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) appendUtf8(out, c);
    return out;
}

// Control characters would act on a terminal instead of filling a cell. 0xA0 and above pass,
// surrogates excepted.
char32_t displayable(char32_t c) {
    if (c < 32 || c == 127 || (c >= 0x80 && c < 0xA0) || (c >= 0xD800 && c <= 0xDFFF)) return kReplacement;
    return c;
}

}  // namespace console

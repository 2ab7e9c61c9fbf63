/*
 * Translates between terminal bytes and characters, through the UTF-8 decoder or the table high_
 * for a single-byte set. decode() repeats decodeStep() over a whole text, and encode() repeats
 * append(). Bytes that decode to nothing travel as byte characters, which append() turns back into
 * the same bytes.
 */
#include "console/charset.h"

namespace console {
namespace {

// What shows where a single-byte set has no such character: the report box's
// frame and stop sign drawn in ASCII.
char lookAlike(char32_t c) {
    switch (c) {
    case U'─':
        return '-';
    case U'│':
        return '|';
    case U'┌':
    case U'┐':
    case U'└':
    case U'┘':
        return '+';
    case U'▄':
    case U'█':
    case U'▀':
        return '#';
    default:
        return '?';
    }
}

}  // namespace

const Charset& Charset::utf8() {
    static const Charset set;
    return set;
}

Utf8Step Charset::decodeStep(std::string_view bytes) const {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) return {lead, 1};
    if (!utf8_) {
        const char32_t c = high_[lead - 0x80];
        return {c != 0 ? c : byteCharacter(lead), 1};
    }
    const Utf8Step step = decodeUtf8Step(bytes);
    // Not UTF-8 here: the byte stands for itself.
    if (step.length == 1 && step.character == kReplacement) return {byteCharacter(lead), 1};
    return step;
}

std::u32string Charset::decode(std::string_view bytes) const {
    std::u32string text;
    while (!bytes.empty()) {
        Utf8Step step = decodeStep(bytes);
        // No more bytes will come, so only the first byte is given up as a byte character and the
        // rest is decoded anew; a length of 0 would loop forever.
        if (step.length == 0) step = {byteCharacter(static_cast<unsigned char>(bytes[0])), 1};
        text.push_back(step.character);
        bytes.remove_prefix(step.length);
    }
    return text;
}

void Charset::append(std::string& out, char32_t c) const {
    // Tested before the set is looked at, so the byte comes back in either mode: U+DC85 gives
    // 0x85.
    if (isByteCharacter(c)) {
        out.push_back(static_cast<char>(c - byteCharacter(0)));
    } else if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (utf8_) {
        appendUtf8(out, c);
    } else {
        // Empty entries hold 0 and cannot match, since `c` is at least 0x80 here.
        for (std::size_t i = 0; i < high_.size(); ++i) {
            if (high_[i] == c) {
                out.push_back(static_cast<char>(0x80 + i));
                return;
            }
        }
        out.push_back(lookAlike(c));
    }
}

std::string Charset::encode(std::u32string_view text) const {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) append(out, c);
    return out;
}

}  // namespace console

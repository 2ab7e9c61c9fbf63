/*
 * Builds small pieces of markup as new strings, the texts in one pass, byte by byte. Bytes with no
 * special meaning are copied as they stand, so UTF-8 passes through whole, and both colour
 * spellings share one hex helper.
 */
#include "documents/markup_text.h"

#include "numbers/number_text.h"

namespace documents {
namespace {

// Two lower-case digits, a leading zero kept: 10 gives "0a".
void appendHex(std::string& out, unsigned value) {
    constexpr char kDigits[] = "0123456789abcdef";
    out += kDigits[(value >> 4) & 0xF];
    out += kDigits[value & 0xF];
}

}  // namespace

std::string xmlEscaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string jsonEscaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            out += "\\u00";
            appendHex(out, static_cast<unsigned char>(c));
        } else {
            out += c;
        }
    }
    return out;
}

// Opaque pure red gives "ff0000ff".
std::string kmlColour(const Colour& colour) {
    std::string out;
    appendHex(out, colour.alpha);
    appendHex(out, colour.blue);
    appendHex(out, colour.green);
    appendHex(out, colour.red);
    return out;
}

std::string webColour(const Colour& colour) {
    std::string out = "#";
    appendHex(out, colour.red);
    appendHex(out, colour.green);
    appendHex(out, colour.blue);
    return out;
}

std::string integerText(int value) {
    char text[numbers::kNumberTextCapacity];
    return std::string(text, numbers::formatInteger(text, value));
}

}  // namespace documents

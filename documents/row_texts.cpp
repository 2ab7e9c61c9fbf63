/*
 * Turns a record's texts into escaped XML or JSON output and gives the values of one column their
 * colours. Column names are escaped once, at construction, while record texts are escaped straight
 * into the output's buffer. Colours depend on the order in which values are met, kept in a map
 * that lasts until restart().
 */
#include "documents/row_texts.h"

#include "documents/document_writer.h"
#include "documents/markup_text.h"

namespace documents {
namespace {

// How many bytes of text go into one reserve: each takes at most six
// (JSON's \u00XX), and a reserve holds TextOutput::kMostReserved.
constexpr std::size_t kPiece = TextOutput::kMostReserved / 6;

bool plainText(std::string_view text, bool json) {
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass for a control
        // character below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (json ? (byte < 0x20 || c == '"' || c == '\\') : (c == '&' || c == '<' || c == '>' || c == '"'))
            return false;
    }
    return true;
}

}  // namespace

Colour paletteColour(int index) {
    static constexpr std::uint8_t kColours[kPaletteSize][3] = {
        {0xE6, 0x19, 0x4B}, {0x3C, 0xB4, 0x4B}, {0x43, 0x63, 0xD8}, {0xF5, 0x82, 0x31},
        {0x91, 0x1E, 0xB4}, {0x42, 0xD4, 0xF4}, {0xF0, 0x32, 0xE6}, {0xBF, 0xEF, 0x45},
        {0x46, 0x99, 0x90}, {0x9A, 0x63, 0x24}, {0x80, 0x00, 0x00}, {0x00, 0x00, 0x75},
    };
    // Index 12 wraps to 0, but a negative index keeps a negative remainder, so colourOf's -1 for
    // no colouring must not be passed here.
    const auto& c = kColours[index % kPaletteSize];
    return Colour{c[0], c[1], c[2]};
}

RowTexts::RowTexts(const CarriedColumns& columns) : columns_(columns) {
    for (const std::string& name : columns_.names) {
        xmlNames_.push_back(xmlEscaped(name));
        jsonNames_.push_back(jsonEscaped(name));
    }
}

int RowTexts::colourOfValue(const numbers::RecordTexts& texts) const {
    const std::size_t column = std::size_t(columns_.colourBy);
    // A record too short to have the column counts as holding an empty value and shares that
    // value's colour.
    const std::string_view value = column < texts.cellCount ? texts.cells[column] : std::string_view();
    if (const auto found = colours_.find(value); found != colours_.end()) return found->second;
    // Taken before the insertion: the first value gets 0, the thirteenth 12 % 12 = 0 again.
    const int colour = int(colours_.size() % kPaletteSize);
    colours_.emplace(std::string(value), colour);
    return colour;
}

void writeXmlText(TextOutput& result, std::string_view text) {
    if (plainText(text, false)) {
        result.write(text);
        return;
    }
    // With pieces of 170 bytes, 400 bytes go out as 170, 170 and 60; even 170 quotes need only
    // 1020 of the 1024 reserved.
    for (std::size_t at = 0; at < text.size(); at += kPiece) {
        char* p = result.reserve(TextOutput::kMostReserved);
        for (const char c : text.substr(at, kPiece)) {
            switch (c) {
            case '&': p = appendLiteral(p, "&amp;"); break;
            case '<': p = appendLiteral(p, "&lt;"); break;
            case '>': p = appendLiteral(p, "&gt;"); break;
            case '"': p = appendLiteral(p, "&quot;"); break;
            default: *p++ = c;
            }
        }
        result.commit(p);
    }
}

void writeJsonText(TextOutput& result, std::string_view text) {
    if (plainText(text, true)) {
        result.write(text);
        return;
    }
    for (std::size_t at = 0; at < text.size(); at += kPiece) {
        // Reserved anew for each piece, since reserve may send a batch and move what is left in
        // the buffer.
        char* p = result.reserve(TextOutput::kMostReserved);
        for (const char c : text.substr(at, kPiece)) {
            const auto byte = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                *p++ = '\\';
                *p++ = c;
            } else if (byte < 0x20) {
                constexpr char kHex[] = "0123456789abcdef";
                p = appendLiteral(p, "\\u00");
                *p++ = kHex[byte >> 4];
                *p++ = kHex[byte & 0xF];
            } else {
                *p++ = c;
            }
        }
        result.commit(p);
    }
}

}  // namespace documents

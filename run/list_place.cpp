/*
 * Tells which failure sites lie in a list's contents and forms the text that points to a place
 * there.
 */
#include "run/list_place.h"

namespace run {

bool failedInTheList(errors::FailSite site) {
    using errors::FailSite;
    switch (site) {
    case FailSite::SourceInteger:
    case FailSite::SourceReal:
    case FailSite::SourceStore:
    case FailSite::SourceCompose:
    case FailSite::SourceCutShort:
    case FailSite::SourceHeightLine:
    case FailSite::SourceHeightTooLarge:
    case FailSite::SourceTransform:
    case FailSite::SourceCells:
    case FailSite::SourceQuote:
    case FailSite::SourceHeader:
    case FailSite::SourceAngle:
    case FailSite::SourceText:
    case FailSite::SourceColourColumn: return true;
    // A site not listed here, a newly added one included, makes convertOneList rethrow without
    // telling the mode a place.
    default: return false;
    }
}

void appendEscapedByte(std::string& out, unsigned char byte) {
    constexpr char kHexDigits[] = "0123456789ABCDEF";
    out += "\\x";
    // 0x1B gives 1 from its high four bits and B from its low four.
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0xF];
}

std::string escapedName(std::string_view name) {
    std::string out;
    for (const char c : name) {
        // Where char is signed, a Cyrillic byte such as 0xD0 would be negative, fall below 0x20
        // and be escaped.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            appendEscapedByte(out, byte);
        else
            out += c;
    }
    return out;
}

std::string placeText(std::string_view shownName, std::uint64_t line, std::uint64_t column) {
    std::string text(shownName);
    text += ':';
    text += std::to_string(line);
    if (column != 0) {
        text += ':';
        text += std::to_string(column);
    }
    return text;
}

}  // namespace run

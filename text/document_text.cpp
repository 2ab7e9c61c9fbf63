#include "text/document_text.h"

namespace text {
namespace {

// The bytes a sequence takes, from its first: 0 for a byte that begins none
// (a continuation byte, C0 and C1, which only the overlong forms of ASCII
// begin, and F5 to FF, which begin code points beyond U+10FFFF or the old
// five- and six-byte forms).
int sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool isDocumentCharacter(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;  // control characters
    if (c >= 0xD800 && c <= 0xDFFF) return false;            // surrogates
    if (c >= 0xFDD0 && c <= 0xFDEF) return false;            // noncharacters
    if ((c & 0xFFFE) == 0xFFFE) return false;                // U+xFFFE, U+xFFFF
    return c <= 0x10FFFF;
}

}  // namespace

bool isDocumentText(std::string_view bytes) {
    // Each character's shortest form only: a 3-byte one is at least U+0800,
    // a 4-byte one at least U+10000.
    static constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const int length = sequenceLength(lead);
        if (length == 0 || bytes.size() - i < std::size_t(length)) return false;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + std::size_t(k)]);
            if ((next & 0xC0) != 0x80) return false;
            c = c << 6 | (next & 0x3F);
        }
        if (c < kLeast[length] || !isDocumentCharacter(c)) return false;
        i += std::size_t(length);
    }
    return true;
}

}  // namespace text

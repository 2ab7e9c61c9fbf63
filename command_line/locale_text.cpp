/*
 * Converts locale bytes to UTF-8, then refuses what text::isDocumentText rejects.
 */
#include "command_line/locale_text.h"

#include "os/locale_text.h"
#include "text/document_text.h"

namespace command_line {

bool listTextFromLocale(std::string_view bytes, std::string& out) {
    const std::optional<std::string> converted = os::utf8FromLocale(bytes);
    if (!converted || !text::isDocumentText(*converted)) return false;
    // Reached only after both checks, so a refused cell leaves `out` unchanged.
    out += *converted;
    return true;
}

std::optional<std::string> utf8FromLocale(std::string_view bytes) {
    std::optional<std::string> text = os::utf8FromLocale(bytes);
    // The empty result is tested first, because `*text` needs a value.
    if (!text || !text::isDocumentText(*text)) return std::nullopt;
    return text;
}

}  // namespace command_line

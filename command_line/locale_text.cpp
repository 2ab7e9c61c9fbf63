#include "command_line/locale_text.h"

#include "os/locale_text.h"
#include "source/delimited_reader.h"

namespace command_line {
namespace {

bool holdsControl(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    return false;
}

}  // namespace

bool listTextFromLocale(std::string_view bytes, std::string& out, bool name) {
    const std::optional<std::string> text = os::utf8FromLocale(bytes);
    return text && source::utf8Text(*text, out, name);
}

std::optional<std::string> utf8FromLocale(std::string_view bytes) {
    std::optional<std::string> text = os::utf8FromLocale(bytes);
    if (!text || holdsControl(*text)) return std::nullopt;
    return text;
}

}  // namespace command_line

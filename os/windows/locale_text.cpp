/*
 * Passes valid UTF-8 through unchanged and rejects anything else, using a conversion that only
 * counts as the check.
 */
#include "os/locale_text.h"

#include "os/windows/wide.h"

namespace os {

std::optional<std::string> utf8FromLocale(std::string_view bytes) {
    if (bytes.empty()) return std::string();
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()), nullptr, 0) == 0)
        return std::nullopt;
    return std::string(bytes);
}

}  // namespace os

// The names of character sets, the same rule on every platform.
#include "os/locale_text.h"

namespace os {

bool namesUtf8(std::string_view codeset) {
    std::string plain;
    for (const char c : codeset)
        if (c != '-' && c != '_') plain.push_back(static_cast<char>(c | 0x20));
    return plain == "utf8";
}

}  // namespace os

/*
 * Formats into a stack buffer first and into the string itself only when the text is longer.
 */
#include "command_line/messages.h"

#include <cstdio>

namespace command_line {

std::string formatted(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    // The first vsnprintf uses up `arguments`, so a second pass needs its own copy.
    va_copy(again, arguments);
    char small[256];
    const int length = std::vsnprintf(small, sizeof small, format, arguments);
    va_end(arguments);
    std::string text;
    if (length < 0) {
        va_end(again);
        return text;
    }
    if (std::size_t(length) < sizeof small) {
        text.assign(small, std::size_t(length));
    } else {
        // One extra for the terminating null, dropped again below: 255 characters still fit
        // `small`, 256 come here.
        text.resize(std::size_t(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(std::size_t(length));
    }
    va_end(again);
    return text;
}

}  // namespace command_line

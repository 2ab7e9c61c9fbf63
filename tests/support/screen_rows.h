#pragma once
// Rows of the console's screen as tests compare them: trailing blanks
// removed, since the screen pads every row to 80 columns.

#include <string>
#include <string_view>

#include "console/screen.h"

namespace testing_support {

inline std::u32string trimmed(std::u32string_view text) {
    while (!text.empty() && text.back() == U' ') text.remove_suffix(1);
    return std::u32string(text);
}

inline std::u32string trimmedRow(const console::Screen& screen, int row) {
    return trimmed(screen.rowText(row));
}

}  // namespace testing_support

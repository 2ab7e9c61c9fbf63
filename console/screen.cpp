#include "console/screen.h"

#include <algorithm>

namespace console {

namespace {
constexpr char32_t kBlank = U' ';
constexpr unsigned kAllRows = (1u << kRows) - 1;

bool allPrintable(std::u32string_view text) {
    for (const char32_t c : text) {
        if (c < 32) return false;
    }
    return true;
}
}  // namespace

Screen::Screen() { clear(); }

void Screen::clear() {
    for (auto& row : cells_) row.fill(kBlank);
    column_ = 1;
    row_ = 1;
    changedRows_ = kAllRows;
}

void Screen::write(std::u32string_view text) {
    // The usual write, such as the count's label and digits: printable
    // characters that end before the end of the row, placed in one go.
    if (text.size() < std::size_t(kColumns + 1 - column_)) {
        char32_t* cells = &cells_[row_ - 1][column_ - 1];
        // Cells hold printable characters only, so text that the row already
        // shows is printable too, and changes nothing.
        if (std::equal(text.begin(), text.end(), cells)) {
            column_ += static_cast<int>(text.size());
            return;
        }
        if (allPrintable(text)) {
            std::copy(text.begin(), text.end(), cells);
            changedRows_ |= 1u << (row_ - 1);
            column_ += static_cast<int>(text.size());
            return;
        }
    }
    writeByRows(text);
}

// As the per-character rules, a row's worth of printable characters at a time.
void Screen::writeByRows(std::u32string_view text) {
    while (!text.empty()) {
        // What fits in the cursor's row, its last column included.
        const std::u32string_view fits = text.substr(0, std::size_t(kColumns + 1 - column_));
        std::size_t run = 0;
        while (run < fits.size() && fits[run] >= 32) ++run;
        if (run == 0) {
            write(text.front());
            text.remove_prefix(1);
            continue;
        }
        char32_t* cells = &cells_[row_ - 1][column_ - 1];
        if (!std::equal(fits.begin(), fits.begin() + run, cells)) {
            std::copy(fits.begin(), fits.begin() + run, cells);
            changedRows_ |= 1u << (row_ - 1);
        }
        text.remove_prefix(run);
        column_ += static_cast<int>(run);
        if (column_ > kColumns) newLine();
    }
}

void Screen::write(char32_t c) {
    if (c >= 32) {
        char32_t& cell = cells_[row_ - 1][column_ - 1];
        if (cell != c) {
            cell = c;
            changedRows_ |= 1u << (row_ - 1);
        }
        if (++column_ > kColumns) newLine();
        return;
    }
    switch (c) {
    case U'\r':
        newLine();
        break;
    case U'\b': {
        if (column_ > 1) --column_;
        char32_t& cell = cells_[row_ - 1][column_ - 1];
        if (cell != kBlank) {
            cell = kBlank;
            changedRows_ |= 1u << (row_ - 1);
        }
        break;
    }
    case U'\a':
        ++bells_;
        break;
    default:  // line feed and the other control codes leave no mark
        break;
    }
}

std::u32string_view Screen::rowText(int row) const {
    return std::u32string_view(cells_[row - 1].data(), kColumns);
}

int Screen::takeBells() {
    const int bells = bells_;
    bells_ = 0;
    return bells;
}

unsigned Screen::takeChangedRows() {
    const unsigned rows = changedRows_;
    changedRows_ = 0;
    return rows;
}

// Column 1 of the next row; below row 25 every row moves up one and the
// bottom row comes in blank.
void Screen::newLine() {
    column_ = 1;
    if (row_ < kRows) {
        ++row_;
        return;
    }
    for (int r = 1; r < kRows; ++r) cells_[r - 1] = cells_[r];
    cells_[kRows - 1].fill(kBlank);
    changedRows_ = kAllRows;
}

}  // namespace console

#include "console/screen.h"

namespace console {

namespace {
constexpr char32_t kBlank = U' ';
constexpr unsigned kAllRows = (1u << kRows) - 1;
}  // namespace

Screen::Screen() { clear(); }

void Screen::clear() {
    for (auto& row : cells_) row.fill(kBlank);
    column_ = 1;
    row_ = 1;
    ++version_;
    changedRows_ = kAllRows;
}

void Screen::moveCursor(int column, int row) {
    column_ = column < 1 ? 1 : column > kColumns ? kColumns : column;
    row_ = row < 1 ? 1 : row > kRows ? kRows : row;
}

void Screen::write(std::u32string_view text) {
    for (char32_t c : text) write(c);
}

void Screen::write(char32_t c) {
    if (c >= 32) {
        char32_t& cell = cells_[row_ - 1][column_ - 1];
        if (cell != c) {
            cell = c;
            ++version_;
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
            ++version_;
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
    ++version_;
    changedRows_ = kAllRows;
}

}  // namespace console

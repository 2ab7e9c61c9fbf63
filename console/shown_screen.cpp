/*
 * Keeps a copy of the cells and cursor last taken for drawing and compares the screen against it,
 * so a draw can skip what is already shown.
 */
#include "console/shown_screen.h"

#include <algorithm>
#include <cstddef>

namespace console {

void ShownScreen::forget() {
    cells_.assign(std::size_t(kColumns) * kRows, U' ');
    cursorPlaced_ = false;
}

unsigned ShownScreen::takeChangedRows(Screen& screen) {
    // This call also clears the screen's marks, so a second ShownScreen fed from the same screen
    // would miss these rows.
    const unsigned marked = screen.takeChangedRows();
    unsigned changed = 0;
    for (int row = 1; row <= kRows; ++row) {
        if (!rowIn(marked, row)) continue;
        const std::u32string_view text = screen.rowText(row);
        if (rowText(row) == text) continue;
        // Row 3, for example, fills cells 160 to 239.
        std::copy(text.begin(), text.end(), cells_.begin() + std::ptrdiff_t(row - 1) * kColumns);
        changed |= 1u << (row - 1);
    }
    return changed;
}

bool ShownScreen::takeCursor(const Screen& screen) {
    const bool moved = !cursorPlaced_ || screen.column() != cursorColumn_ || screen.row() != cursorRow_;
    cursorColumn_ = screen.column();
    cursorRow_ = screen.row();
    cursorPlaced_ = true;
    return moved;
}

std::u32string_view ShownScreen::rowText(int row) const {
    return std::u32string_view(cells_).substr(std::size_t(row - 1) * kColumns, kColumns);
}

}  // namespace console

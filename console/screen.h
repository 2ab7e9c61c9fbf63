#pragma once
// Screen: a plain model of an 80x25 text console. Cells hold characters, one
// each; columns run 1..80 from the left, rows 1..25 from the top. It knows
// nothing of terminals, coordinates or documents.

#include <array>
#include <cstddef>
#include <string_view>

namespace console {

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;

class Screen {
public:
    Screen();

    // Every cell blank, cursor at column 1, row 1.
    void clear();
    // Values outside the screen are clamped to 1..80 and 1..25.
    void moveCursor(int column, int row) {
        column_ = column < 1 ? 1 : column > kColumns ? kColumns : column;
        row_ = row < 1 ? 1 : row > kRows ? kRows : row;
    }
    // Characters 32 and above are placed at the cursor, which moves right;
    // past column 80 it goes to column 1 of the next row. CR goes to column 1
    // of the next row, LF is ignored, BS moves one left (not past column 1)
    // and blanks the cell it is then on, BEL counts a bell, other codes below
    // 32 are ignored. Moving down from row 25 scrolls the screen up one row.
    void write(std::u32string_view text);
    void write(char32_t c);

    int column() const { return column_; }
    int row() const { return row_; }
    char32_t cell(int column, int row) const { return cells_[row - 1][column - 1]; }
    // Row `row`, trailing blanks included (80 characters).
    std::u32string_view rowText(int row) const;

    // Bells written since the last call; the device sounds them.
    int takeBells();
    // Rows changed since the last call, as a bit per row (bit 0 = row 1).
    unsigned takeChangedRows();

private:
    void writeByRows(std::u32string_view text);
    void newLine();

    std::array<std::array<char32_t, kColumns>, kRows> cells_;
    int column_ = 1;
    int row_ = 1;
    int bells_ = 0;
    unsigned changedRows_ = 0;
};

}  // namespace console

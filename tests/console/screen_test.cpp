/*
 * Checks the console screen's cursor movement, wrapping, scrolling, bell counting and changed-row
 * tracking in two ways. A table of small cases gives the expected cursor, rows and bells for fixed
 * texts, with separate tests for clamping, clearing and the changed-row bits. A long random run
 * then drives two screens through the same steps, one written a whole text at a time and one a
 * character at a time, and compares them after each write. Bells and changed rows are reset by
 * being taken, so the order of those calls matters.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/case_names.h"
#include "support/screen_rows.h"

namespace {

using console::Screen;

using testing_support::trimmedRow;

std::u32string repeated(char32_t c, std::size_t n) { return std::u32string(n, c); }

struct WriteCase {
    const char* name;
    std::u32string before;  // written from column 1, row 1 first
    int startColumn;
    int startRow;
    std::u32string text;
    int column;  // cursor afterwards
    int row;
    std::vector<std::pair<int, std::u32string>> rows;  // row, text from column 1
    int bells;
};

void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }

// Only the rows a case lists are compared. In the row 25 carriage return case, "top" and "second"
// fill rows 1 and 2 and "last" is written on row 25; the scroll drops "top", leaves "second" on
// row 1 and "last" on row 24, and the cursor stays on the now blank row 25.
const WriteCase kWriteCases[] = {
    {"characters go right", U"", 1, 1, U"abc", 4, 1, {{1, U"abc"}}, 0},
    {"writing column 80 wraps", U"", 79, 1, U"xyz", 2, 2,
     {{1, repeated(U' ', 78) + U"xy"}, {2, U"z"}}, 0},
    {"ending exactly at column 80 goes to the next row", U"", 78, 3, U"abc", 1, 4,
     {{3, repeated(U' ', 77) + U"abc"}, {4, U""}}, 0},
    {"carriage return starts the next row", U"", 5, 2, U"ab\rc", 2, 3,
     {{2, U"    ab"}, {3, U"c"}}, 0},
    {"line feed is ignored", U"", 1, 1, U"a\nb\n", 3, 1, {{1, U"ab"}, {2, U""}}, 0},
    {"backspace moves left and blanks", U"", 1, 1, U"abc\b\bX", 3, 1, {{1, U"aX"}}, 0},
    {"backspace stops at column 1 and blanks it", U"abc", 1, 1, U"\b\b", 1, 1,
     {{1, U" bc"}}, 0},
    {"backspace does not go back to the row above", U"", 80, 1, U"q\b", 1, 2,
     {{1, repeated(U' ', 79) + U"q"}}, 0},
    {"bells are counted, not placed", U"", 1, 1, U"a\a\ab", 3, 1, {{1, U"ab"}}, 2},
    {"other control codes leave no mark", U"", 1, 1, U"a\x01\t\x1b\x1a\x7f" U"b", 4, 1,
     {{1, U"a\x7f" U"b"}}, 0},
    {"carriage return on row 25 scrolls", U"top\rsecond", 1, 25, U"last\r", 1, 25,
     {{1, U"second"}, {24, U"last"}, {25, U""}}, 0},
    {"writing column 80 of row 25 scrolls", U"top", 80, 25, U"xy", 2, 25,
     {{1, U""}, {24, repeated(U' ', 79) + U"x"}, {25, U"y"}}, 0},
    {"characters beyond 127 take one cell each", U"", 1, 1, U"Брой €", 7, 1,
     {{1, U"Брой €"}}, 0},
};

class ScreenWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(ScreenWrite, FollowsTheRules) {
    const WriteCase& c = GetParam();
    Screen screen;
    screen.write(c.before);
    // Comes after the earlier text so that the case's own start position replaces wherever that
    // text left the cursor.
    screen.moveCursor(c.startColumn, c.startRow);
    screen.write(c.text);
    EXPECT_EQ(screen.column(), c.column);
    EXPECT_EQ(screen.row(), c.row);
    for (const auto& [row, text] : c.rows) EXPECT_EQ(trimmedRow(screen, row), text) << "row " << row;
    EXPECT_EQ(screen.takeBells(), c.bells);
    // A second take must find zero, since taking the count also resets it.
    EXPECT_EQ(screen.takeBells(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenWrite, testing::ValuesIn(kWriteCases),
                         testing_support::CaseNames());

TEST(ScreenCursor, IsClampedToTheScreen) {
    const struct {
        int column, row, wantColumn, wantRow;
    } cases[] = {
        {0, 0, 1, 1}, {81, 26, 80, 25}, {-5, 30, 1, 25}, {45, 12, 45, 12}, {80, 1, 80, 1},
    };
    for (const auto& c : cases) {
        Screen screen;
        screen.moveCursor(c.column, c.row);
        EXPECT_EQ(screen.column(), c.wantColumn) << c.column << "," << c.row;
        EXPECT_EQ(screen.row(), c.wantRow) << c.column << "," << c.row;
    }
}

TEST(ScreenClear, BlanksEveryCellAndHomesTheCursor) {
    Screen screen;
    // Moves away from the home position first, so that the cursor checks below depend on clear().
    screen.moveCursor(10, 20);
    screen.write(U"something");
    screen.clear();
    EXPECT_EQ(screen.column(), 1);
    EXPECT_EQ(screen.row(), 1);
    for (int row = 1; row <= console::kRows; ++row) EXPECT_EQ(trimmedRow(screen, row), U"");
}

TEST(ScreenChangedRows, TellsWhichRowsChangedSinceTheLastLook) {
    Screen screen;
    // Row r is bit r - 1, so 25 rows give the 25 lowest bits.
    EXPECT_EQ(screen.takeChangedRows(), (1u << console::kRows) - 1);  // all, at first
    EXPECT_EQ(screen.takeChangedRows(), 0u);

    // The "a" fills column 80 of row 3 and the wrap puts "b" on row 4, which sets bits 2 and 3.
    screen.moveCursor(80, 3);
    screen.write(U"ab");  // rows 3 and 4
    EXPECT_EQ(screen.takeChangedRows(), (1u << 2) | (1u << 3));

    screen.moveCursor(80, 3);
    screen.write(U"a");  // the same character again: nothing changed
    screen.moveCursor(1, 9);
    EXPECT_EQ(screen.takeChangedRows(), 0u);

    // Most rows are blank both before and after this scroll, yet all 25 bits are expected.
    screen.moveCursor(1, 25);
    screen.write(U"\r");  // scrolls: every row moves
    EXPECT_EQ(screen.takeChangedRows(), (1u << console::kRows) - 1);
}

}  // namespace

namespace {

// Characters a write may hold: printable ones of one to four UTF-8 bytes, and
// every control code the rules treat apart, plus some they ignore.
constexpr char32_t kSampleCharacters[] = {
    U'a', U'Z', U'0', U'9', U' ', U'~', U'\x7f', U'Б', U'ъ', U'€', U'\U0001F600',
    U'\r', U'\n', U'\b', U'\a', U'\0', U'\x01', U'\t', U'\x1a', U'\x1b', U'\x1f',
};

// Mostly printable, as real writes are, with control codes among them.
std::u32string randomText(std::mt19937& random) {
    // Up to 120 characters, so a text can be empty or run past one 80-column row; the spaces are
    // placeholders, overwritten below.
    std::u32string text(std::uniform_int_distribution<std::size_t>(0, 120)(random), U' ');
    // Drawn once per text, so some texts hold no control codes and others about 30 in a hundred.
    const int controlsPerHundred = std::uniform_int_distribution<int>(0, 30)(random);
    for (char32_t& c : text) {
        const bool control = std::uniform_int_distribution<int>(0, 99)(random) < controlsPerHundred;
        // Indexes 0 to 10 are printable and 11 to 20 are controls, so a printable entry added to
        // the table must go before U'\r' and raise this number. U'\x7f' counts as printable
        // because it takes a cell.
        const std::size_t printable = 11;  // the first entries of kSampleCharacters
        const std::size_t pick =
            control ? std::uniform_int_distribution<std::size_t>(printable, std::size(kSampleCharacters) - 1)(random)
                    : std::uniform_int_distribution<std::size_t>(0, printable - 1)(random);
        c = kSampleCharacters[pick];
    }
    return text;
}

// Cursor positions where wrapping and scrolling happen come up often.
int nearTheEdge(std::mt19937& random, int last) {
    const int pick = std::uniform_int_distribution<int>(0, 3)(random);
    // One pick in four ranges over the whole width or height; the rest fall in the last four
    // positions, 77 to 80 for columns and 22 to 25 for rows.
    if (pick == 0) return std::uniform_int_distribution<int>(1, last)(random);
    return std::uniform_int_distribution<int>(last - 3, last)(random);
}

}  // namespace

// Writing a whole text must do what writing its characters one at a time
// does: the same cells, cursor, bells and changed rows.
TEST(ScreenWriteText, EqualsWritingCharacterByCharacter) {
    // The fixed seed repeats the same steps on each run, so a reported step number can be reached
    // again.
    std::mt19937 random(20261222);
    Screen whole;
    Screen single;
    std::u32string last;
    int lastColumn = 1;
    int lastRow = 1;
    for (int step = 0; step < 20000; ++step) {
        // Of the 20 values, 0 clears, 1 to 4 repeat the last text, 5 to 14 jump to a new position,
        // and 15 to 19 write on from where the previous write ended.
        const int action = std::uniform_int_distribution<int>(0, 19)(random);
        std::u32string text = randomText(random);
        if (action == 0) {
            whole.clear();
            single.clear();
        } else if (action <= 4) {
            // The text before, where it was written before: usually nothing
            // on the screen changes, as when the count's label is rewritten.
            text = last;
            whole.moveCursor(lastColumn, lastRow);
            single.moveCursor(lastColumn, lastRow);
        } else if (action <= 14) {
            const int column = nearTheEdge(random, console::kColumns);
            const int row = nearTheEdge(random, console::kRows);
            whole.moveCursor(column, row);
            single.moveCursor(column, row);
        }
        // Saved after the cursor is placed and before the write moves it, so a later repeat starts
        // at the same cell.
        last = text;
        lastColumn = whole.column();
        lastRow = whole.row();

        whole.write(std::u32string_view(text));
        for (char32_t c : text) single.write(c);

        SCOPED_TRACE(testing::Message() << "step " << step);
        // Assertions stop the run at the first difference, because both screens carry their state
        // into the next step.
        ASSERT_EQ(whole.column(), single.column());
        ASSERT_EQ(whole.row(), single.row());
        for (int row = 1; row <= console::kRows; ++row)
            ASSERT_TRUE(whole.rowText(row) == single.rowText(row)) << "row " << row;
        ASSERT_EQ(whole.takeBells(), single.takeBells());
        // Changed rows are sometimes left to gather over several writes.
        if (action % 3 == 0) {
            // Happens for 7 of the 20 actions; in the other steps both screens keep their bits,
            // and the next take compares what has gathered.
            ASSERT_EQ(whole.takeChangedRows(), single.takeChangedRows());
        }
    }
}

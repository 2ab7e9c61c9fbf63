// The rule every console device draws by: only the rows whose text differs
// from what was last shown, and the cursor only when it moved.

#include "console/shown_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using console::Screen;
using console::ShownScreen;

TEST(ShownScreen, OnlyRowsWhoseTextDiffersAreChanged) {
    Screen screen;
    ShownScreen shown;
    // A new window is blank: a blank screen changes nothing on it.
    screen.clear();
    EXPECT_EQ(shown.takeChangedRows(screen), 0u);

    screen.moveCursor(1, 2);
    screen.write(U"Брой точки: 7");
    screen.moveCursor(1, 25);
    screen.write(U"x");
    EXPECT_EQ(shown.takeChangedRows(screen), (1u << 1) | (1u << 24));
    EXPECT_EQ(shown.rowText(2).substr(0, 13), U"Брой точки: 7");
    EXPECT_EQ(shown.rowText(2).size(), std::size_t(console::kColumns));

    // The same text written again is no change; nothing written, none.
    screen.moveCursor(1, 2);
    screen.write(U"Брой точки: 7");
    EXPECT_EQ(shown.takeChangedRows(screen), 0u);
    EXPECT_EQ(shown.takeChangedRows(screen), 0u);
    screen.moveCursor(13, 2);
    screen.write(U"8");
    EXPECT_EQ(shown.takeChangedRows(screen), 1u << 1);

    // A window opened again is blank: once the console clears its screen,
    // which marks every row, the rows it then writes go out, a blank one not.
    shown.forget();
    screen.clear();
    screen.moveCursor(1, 2);
    screen.write(U"Брой точки: 8");
    EXPECT_EQ(shown.takeChangedRows(screen), 1u << 1);
}

TEST(ShownScreen, TheCursorIsPlacedWhenItMovedOrWasNeverPlaced) {
    Screen screen;
    ShownScreen shown;
    screen.moveCursor(5, 3);
    EXPECT_TRUE(shown.takeCursor(screen));
    EXPECT_FALSE(shown.takeCursor(screen));
    EXPECT_EQ(shown.cursorColumn(), 5);
    EXPECT_EQ(shown.cursorRow(), 3);
    screen.moveCursor(6, 3);
    EXPECT_TRUE(shown.takeCursor(screen));
    shown.forget();
    EXPECT_TRUE(shown.takeCursor(screen));
}

}  // namespace

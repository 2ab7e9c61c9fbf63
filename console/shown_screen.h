#pragma once
// What a device last drew of the 80x25 screen: its cells and where it put
// the cursor. A draw sends only the rows that changed since, each device in
// its own way (escape sequences, the console API); the rule of which rows
// those are is this one, the same for every device.

#include <string>
#include <string_view>

#include "console/screen.h"

namespace console {

class ShownScreen {
public:
    ShownScreen() { forget(); }

    // Nothing is shown yet: a blank screen, the cursor not yet placed (a
    // window just opened).
    void forget();

    // Takes in the screen's rows that it marks as changed and that differ
    // from those shown; returns them as a bit per row (bit 0 = row 1). A row
    // written again with the same text is no change.
    unsigned takeChangedRows(Screen& screen);

    // Takes in the screen's cursor; true when it is elsewhere than where it
    // was last placed, or has not been placed since forget().
    bool takeCursor(const Screen& screen);

    // Row `row` as shown, 80 characters.
    std::u32string_view rowText(int row) const;
    int cursorColumn() const { return cursorColumn_; }
    int cursorRow() const { return cursorRow_; }

private:
    std::u32string cells_;  // row after row
    int cursorColumn_ = 1;
    int cursorRow_ = 1;
    bool cursorPlaced_ = false;
};

// Whether bit `row` (from 1) is set in a set of rows from takeChangedRows.
inline bool rowIn(unsigned rows, int row) { return (rows & (1u << (row - 1))) != 0; }

}  // namespace console

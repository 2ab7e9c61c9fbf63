// The running count takes a short step for most records: only the digits
// that change. After every record the screen must be exactly what writing
// the label and the whole number gives, cell for cell and with the cursor in
// the same place.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/console.h"
#include "numbers/number_text.h"
#include "dialogue/count_on_console.h"
#include "dialogue/dialogue_text.h"
#include "support/scripted_device.h"

namespace {

constexpr std::u32string_view kLabel = U"Брой точки: ";

// Two consoles side by side: one shown the count by CountOnConsole, one by
// the plain rule, moving to the count's place and writing label and number.
class CountTest : public ::testing::Test {
protected:
    void SetUp() override {
        counted_.clearScreen();
        plain_.clearScreen();
        count_.started();
        showPlainly(0);
    }

    void showPlainly(std::int32_t count) {
        char digits[numbers::kNumberTextCapacity];
        const char* end = numbers::formatInteger(digits, count);
        plain_.moveCursor(dialogue::kCountColumn, dialogue::kCountRow);
        plain_.write(kLabel);
        plain_.write(std::string_view(digits, std::size_t(end - digits)));
    }

    void step(std::int32_t count) {
        count_.converted(count, numbers::SourceRecord{});
        showPlainly(count);
    }

    // Empty when both screens agree, else where they part.
    std::string difference() const {
        const console::Screen& a = counted_.screen();
        const console::Screen& b = plain_.screen();
        if (a.column() != b.column() || a.row() != b.row())
            return "cursor at " + std::to_string(a.column()) + "," + std::to_string(a.row()) + " instead of " +
                   std::to_string(b.column()) + "," + std::to_string(b.row());
        for (int row = 1; row <= console::kRows; ++row)
            if (a.rowText(row) != b.rowText(row)) return "row " + std::to_string(row);
        return "";
    }

    console_test::ScriptedDevice countedDevice_, plainDevice_;
    console::Console counted_{countedDevice_, U"count"};
    console::Console plain_{plainDevice_, U"plain"};
    dialogue::CountOnConsole count_{counted_, kLabel};
};

TEST_F(CountTest, EveryCountShowsAsTheLabelAndTheWholeNumber) {
    ASSERT_EQ(difference(), "") << "at the start";
    // Past every carry into a new digit up to a million, and beyond.
    for (std::int32_t count = 1; count <= 1'200'000; ++count) {
        step(count);
        ASSERT_EQ(difference(), "") << "after " << count;
    }
}

TEST_F(CountTest, AWrapPastTheLargestCountShowsTheMostNegative) {
    for (std::int32_t count : {2147483645, 2147483646, 2147483647, -2147483647 - 1, -2147483647}) {
        step(count);
        ASSERT_EQ(difference(), "") << "after " << count;
    }
}

TEST_F(CountTest, WritesElsewhereOnTheScreenBringTheLabelBack) {
    for (std::int32_t count = 1; count <= 300; ++count) {
        step(count);
        if (count % 7 == 0) {
            // Text over the label, as a document shown in the window would
            // write, and a scroll of the whole screen.
            for (console::Console* console : {&counted_, &plain_}) {
                console->moveCursor(20, dialogue::kCountRow);
                console->write(std::u32string_view(U"xyz"));
                if (count % 14 == 0) {
                    console->moveCursor(1, console::kRows);
                    console->lineBreak();
                }
            }
        }
        ASSERT_EQ(difference(), "") << "after " << count;
    }
}

}  // namespace

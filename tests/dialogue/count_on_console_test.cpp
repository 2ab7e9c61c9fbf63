// The running count is written only when the screen is drawn, written,
// waited at or looked at. Whenever it is, the screen must be exactly what
// writing the label and the whole number after every record gives, cell for
// cell and with the cursor in the same place.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/console.h"
#include "numbers/number_text.h"
#include "dialogue/count_on_console.h"
#include "dialogue/dialogue_text.h"
#include "source/source_reader.h"
#include "support/scripted_device.h"
#include "support/test_clock.h"

namespace {

constexpr std::u32string_view kLabel = U"Брой точки: ";

// Two consoles side by side: one shown the count by CountOnConsole, one by
// the plain rule, moving to the count's place and writing label and number.
class CountTest : public ::testing::Test {
protected:
    void SetUp() override {
        counted_.clearScreen();
        plain_.clearScreen();
        count_.started(list_);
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
        count_.converted(count, numbers::SourceRecord{}, 1);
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

    // The label and the number as the plain rule writes them.
    static std::u32string countText(std::int32_t count) {
        char digits[numbers::kNumberTextCapacity];
        const char* end = numbers::formatInteger(digits, count);
        std::u32string text(kLabel);
        for (const char* digit = digits; digit != end; ++digit) text.push_back(char32_t(*digit));
        return text;
    }

    testing_support::TestClock clock_;
    console_test::ScriptedDevice countedDevice_, plainDevice_;
    console::Console counted_{countedDevice_, U"count", clock_};
    console::Console plain_{plainDevice_, U"plain"};
    source::SourceReader list_;  // the count looks not into the list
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

TEST_F(CountTest, EveryRefreshDrawsTheCurrentCount) {
    // Time passes during the run: a refresh falls due now and then, and each
    // one must show the count of the records converted so far.
    clock_.step = console::Console::kRefreshInterval / 5;
    int draws = countedDevice_.draws();
    int checked = 0;
    for (std::int32_t count = 1; count <= 2000; ++count) {
        count_.converted(count, numbers::SourceRecord{}, 1);
        if (countedDevice_.draws() == draws) continue;
        draws = countedDevice_.draws();
        ++checked;
        ASSERT_EQ(countedDevice_.drawnRow(dialogue::kCountRow),
                  std::u32string(dialogue::kCountColumn - 1, U' ') + countText(count))
            << "drawn after " << count;
        ASSERT_EQ(countedDevice_.drawnCursorColumn(), dialogue::kCountColumn + int(countText(count).size()));
        ASSERT_EQ(countedDevice_.drawnCursorRow(), dialogue::kCountRow);
    }
    EXPECT_GT(checked, 10);
}

TEST_F(CountTest, ALineTypedDuringTheRunIsEchoedAfterTheCurrentCount) {
    // A list typed into the window is read between records, and its echo
    // starts where the count left the cursor.
    // The last refresh showed an earlier count, and the keys come before the
    // next one is due.
    for (std::int32_t count = 1; count <= 11; ++count) step(count);
    counted_.tend();
    step(12);
    countedDevice_.type(U"ab\r");
    plainDevice_.type(U"ab\r");
    EXPECT_EQ(counted_.readLine(), U"ab");
    EXPECT_EQ(plain_.readLine(), U"ab");
    ASSERT_EQ(difference(), "");
    const std::u32string echoed = std::u32string(dialogue::kCountColumn - 1, U' ') + countText(12) + U"ab";
    EXPECT_EQ(counted_.screen().rowText(dialogue::kCountRow).substr(0, echoed.size()), echoed);
}

TEST(CountGone, LeavesItsLastCountAndIsAskedNoMore) {
    console_test::ScriptedDevice device;
    testing_support::TestClock clock;
    console::Console console(device, U"count", clock);
    console.clearScreen();
    {
        dialogue::CountOnConsole count(console, kLabel);
        source::SourceReader list;
        count.started(list);
        for (std::int32_t records = 1; records <= 42; ++records) count.converted(records, numbers::SourceRecord{}, 1);
    }
    // Neither looked at nor drawn while it lasted, the last count is on the
    // screen all the same; and after it, the cursor stays where writes left it.
    console.moveCursor(3, 20);
    console.write(std::u32string_view(U"done"));
    clock.advance(console::Console::kRefreshInterval);
    console.tend();
    EXPECT_EQ(device.drawnRow(dialogue::kCountRow), std::u32string(dialogue::kCountColumn - 1, U' ') + U"Брой точки: 42");
    EXPECT_EQ(device.drawnCursorColumn(), 7);
    EXPECT_EQ(device.drawnCursorRow(), 20);
}

}  // namespace

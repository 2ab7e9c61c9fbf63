// The progress line: drawn only when due, with the share of a list of known
// size, kept within the terminal's width, and cleared.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "command_line/progress_line.h"

namespace {

using command_line::ProgressLine;

constexpr std::uint64_t kLook = ProgressLine::kRecordsBetweenLooks;
constexpr std::int64_t kDue = ProgressLine::kRedrawIntervalNanoseconds;

// The time the line goes by, moved by the tests alone.
std::int64_t testNow = 0;
std::int64_t testClock() { return testNow; }

// Runs `records` records through a line made `elapsed` nanoseconds before
// them; returns what reached standard error.
std::string drawn(std::string_view listName, std::uint64_t listSize, std::uint64_t bytesPerRecord, bool shown = true,
                  std::uint64_t records = kLook, std::int64_t elapsed = kDue) {
    testing::internal::CaptureStderr();
    {
        testNow = 1'000'000'000;
        ProgressLine line(shown, "dotsmith", listName, listSize, testClock);
        testNow += elapsed;
        for (std::uint64_t n = 1; n <= records; ++n) line.recordDone(n, n * bytesPerRecord);
    }
    return testing::internal::GetCapturedStderr();
}

TEST(ProgressLine, ShowsTheRecordsAndTheShareReadThenClears) {
    EXPECT_EQ(drawn("a.txt", 8192 * 10, 10), "\rdotsmith: a.txt: 4096 records, 50% of the list read\x1b[K\r\x1b[K");
    EXPECT_EQ(drawn("-", 0, 10), "\rdotsmith: (standard input): 4096 records\x1b[K\r\x1b[K");
    // Not on a terminal, or with -q: nothing at all.
    EXPECT_EQ(drawn("a.txt", 100, 10, false), "");
}

TEST(ProgressLine, NotBeforeItIsDue) {
    // Too few records for a look at the clock, however long they took; and
    // a look a moment before the redraw is due.
    EXPECT_EQ(drawn("a.txt", 0, 10, true, kLook - 1, 10 * kDue), "");
    EXPECT_EQ(drawn("a.txt", 0, 10, true, kLook, kDue - 1), "");
}

TEST(ProgressLine, RedrawnWhenDueAgain) {
    testing::internal::CaptureStderr();
    {
        testNow = 0;
        ProgressLine line(true, "dotsmith", "a.txt", 0, testClock);
        std::uint64_t records = 0;
        for (const std::int64_t wait : {kDue, kDue - 1, std::int64_t(1)}) {
            testNow += wait;
            for (std::uint64_t n = 0; n < kLook; ++n) {
                ++records;
                line.recordDone(records, records);
            }
        }
    }
    // Drawn at the first look, not at the second (the interval counts from
    // the last draw), again at the third.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\rdotsmith: a.txt: 4096 records\x1b[K\rdotsmith: a.txt: 12288 records\x1b[K\r\x1b[K");
}

TEST(ProgressLine, StaysShortOfTheLastColumn) {
    // Standard error is a file here: the width is taken as 80 columns.
    const std::string name(100, 'n');
    const std::string text = drawn(name, 0, 10);
    ASSERT_EQ(text.substr(0, 1), "\r");
    const std::size_t end = text.find("\x1b[K");
    EXPECT_EQ(end - 1, 79u);
}

}  // namespace

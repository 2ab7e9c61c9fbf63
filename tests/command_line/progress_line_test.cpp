// The progress line: drawn only when due, with the share of a list of known
// size, kept within the terminal's width, and cleared.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "command_line/progress_line.h"

namespace {

using command_line::ProgressLine;

// Runs `records` records through a line made after a pause longer than the
// redraw interval; returns what reached standard error.
std::string drawn(std::string_view listName, std::uint64_t listSize, std::uint64_t bytesPerRecord, bool shown = true) {
    testing::internal::CaptureStderr();
    {
        ProgressLine line(shown, "dotsmith", listName, listSize);
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        for (std::uint64_t n = 1; n <= ProgressLine::kRecordsBetweenLooks; ++n) line.recordDone(n, n * bytesPerRecord);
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
    testing::internal::CaptureStderr();
    {
        ProgressLine line(true, "dotsmith", "a.txt", 0);
        for (std::uint64_t n = 1; n <= ProgressLine::kRecordsBetweenLooks - 1; ++n) line.recordDone(n, n);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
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

#pragma once
// The progress of one list on a terminal: one line on standard error with
// the records done and, when the list's size is known, the share of it read;
// redrawn at most a few times a second and cleared at the end. Nothing of it
// appears when standard error is not a terminal or with -q.

#include <cstdint>
#include <string>
#include <string_view>

namespace command_line {

// The system's monotonic clock, in nanoseconds.
std::int64_t monotonicNanoseconds();

class ProgressLine {
public:
    // The time the redraw rule goes by, in nanoseconds: the monotonic clock
    // in the program, one that only the test moves in tests.
    using Clock = std::int64_t (*)();

    // `listSize` is 0 when it is not known (a pipe, standard input).
    ProgressLine(bool shown, std::string_view program, std::string_view listName, std::uint64_t listSize,
                 Clock clock = monotonicNanoseconds);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // After each record. Looks at the clock only every kRecordsBetweenLooks
    // records, so the loop pays a decrement and a test per record.
    void recordDone(std::uint64_t records, std::uint64_t bytesRead) {
        if (!shown_ || --untilLook_ != 0) return;
        look(records, bytesRead);
    }

    // From the waits of a list or a document that stalls, and from their
    // timer: the line redrawn when it is due, whatever the count of records
    // since the last look, so that it shows while the list is silent and for
    // a list of a few records that takes long.
    void tick(std::uint64_t records, std::uint64_t bytesRead) {
        if (shown_) look(records, bytesRead);
    }
    // How long a wait may go before the next redraw is due, in milliseconds;
    // -1 when the line is not shown, and the waits need no timer.
    int millisecondsUntilDue() const;

    // Takes the line off the terminal (before a warning or an error line, and
    // at the end); the next redraw puts it back.
    void clear();

    // A few thousand records take about a millisecond.
    static constexpr std::uint32_t kRecordsBetweenLooks = 4096;
    static constexpr std::int64_t kRedrawIntervalNanoseconds = 100'000'000;  // ten redraws a second

private:
    void look(std::uint64_t records, std::uint64_t bytesRead);
    void draw(std::uint64_t records, std::uint64_t bytesRead);

    bool shown_;
    Clock clock_;
    bool onScreen_ = false;
    std::uint32_t untilLook_ = kRecordsBetweenLooks;
    std::string prefix_;  // "dotsmith: points.txt"
    std::uint64_t listSize_;
    std::int64_t lastDraw_ = 0;
    std::size_t width_ = 80;
};

// Whether the progress line may be shown: standard error is a terminal.
bool progressWanted();

}  // namespace command_line

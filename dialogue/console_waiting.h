#pragma once
// ConsoleWaiting: how the run waits on its list and its document. While a
// pipe, a FIFO or a device keeps a read or a write waiting, the console goes
// on (its screen refreshed, so the key and the count show; its keys taken),
// and a stop of any kind (the break key, SIGINT, SIGTERM, a hang-up, the
// terminal gone) ends the run from the wait, through the console's
// ConsoleStop, at most a moment after it came.
//
// Once the run is stopping (a stop has left through here, or any exception
// is unwinding the run, which is when the document's last whole blocks are
// written out), nothing stops it again, and the waits of those last writes
// together take at most kLastWrites: a pipe whose reader has stalled does
// not hold the program.

#include <chrono>
#include <optional>

#include "console/console.h"
#include "os/waiting.h"

namespace dialogue {

class ConsoleWaiting final : public os::Waiting {
public:
    explicit ConsoleWaiting(console::Console& console) : console_(console) {}

    void between() override;
    bool until(int fd, short events, int timeoutMs = -1) override;
    bool finish(int fd, short events) override;

    // Time enough for a reader that is only slow to take a few blocks.
    static constexpr std::chrono::milliseconds kLastWrites{500};
    // A wait looks at the console at least this often, and the console
    // draws on its own refresh rule: a stop and the count are seen within
    // a tenth of a second.
    static constexpr int kLookMs = 25;

private:
    using Clock = std::chrono::steady_clock;

    bool stopping() const;
    // The console's turn, where a stop is thrown; it is remembered.
    void tend();
    [[noreturn]] void throwPending();
    // The milliseconds the last writes still have, starting their time at
    // the first call; 0 when it is over.
    int lastWritesLeftMs();

    console::Console& console_;
    bool stopped_ = false;
    // A stop seen while a piece of writing had to be finished, thrown at the
    // next look.
    std::optional<console::ConsoleStop> pending_;
    std::optional<Clock::time_point> lastWritesEnd_;
};

}  // namespace dialogue

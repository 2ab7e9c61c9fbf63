#pragma once
// ConsoleWaiting: the run's waits (run/stop_waiting.h) with the console
// going on meanwhile. While a pipe, a FIFO or a device keeps a read or a
// write waiting, the screen is refreshed (so the key and the count show) and
// the keys are taken, and a stop of any kind (the break key, SIGINT,
// SIGTERM, a hang-up, the terminal gone) ends the run from the wait, through
// the console's ConsoleStop, at most a moment after it came.

#include "console/console.h"
#include "run/stop_waiting.h"

namespace dialogue {

class ConsoleWaiting final : public run::StopWaiting {
public:
    explicit ConsoleWaiting(console::Console& console) : console_(console) {}

    // A wait looks at the console at least this often, and the console
    // draws on its own refresh rule: a stop and the count are seen within
    // a tenth of a second.
    static constexpr int kLookMs = 25;

private:
    // The console's turn, where a stop is thrown.
    void look() override { console_.tend(); }
    bool lookDue() const override { return console_.refreshDue(); }
    int alsoWatched() const override { return console_.inputDescriptor(); }
    int lookEveryMs() const override { return kLookMs; }

    console::Console& console_;
};

}  // namespace dialogue

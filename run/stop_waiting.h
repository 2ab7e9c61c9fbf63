#pragma once
// StopWaiting: how a run's list and document wait on a descriptor that cannot
// go on at once (a pipe, a FIFO, a device whose other end is slow or silent),
// and how a stop asked for meanwhile ends the run. Both modes wait this way;
// the dialogue's waits add the console's turn (dialogue/console_waiting.h).
//
// A wait returns when its descriptor is ready; a stop (os/stop.h) wakes it,
// and the run ends from there with the mode's stop, at most a moment after
// it came. Once the run is stopping (a stop has left through here, or any
// exception is unwinding the run, which is when the document's last whole
// blocks are written out), nothing stops it again, and the waits of those
// last writes together take at most kLastWrites: a pipe whose reader has
// stalled does not hold the program. A piece of writing under way (finish)
// is not cut by a stop until that time is over.

#include <chrono>
#include <exception>
#include <optional>

#include "os/waiting.h"

namespace run {

class StopWaiting : public os::Waiting {
public:
    void between() override;
    bool until(int fd, short events, int timeoutMs = -1) override;
    bool finish(int fd, short events) override;

    // Time enough for a reader that is only slow to take a few blocks.
    static constexpr std::chrono::milliseconds kLastWrites{500};

protected:
    // The mode's look at whatever may stop the run: it throws the stop (one
    // of errors::RunEnd) when there is one. Here, a stop noted by a signal
    // throws errors::Stopped.
    virtual void look();
    // Whether a look is due at a block even with no stop noted.
    virtual bool lookDue() const { return false; }
    // A descriptor whose input the waits answer with a look (the console's
    // keys); -1 for none.
    virtual int alsoWatched() const { return -1; }
    // How long a wait goes without a look: -1 until the descriptor is ready
    // or a stop wakes it.
    virtual int lookEveryMs() const { return -1; }

private:
    using Clock = std::chrono::steady_clock;

    bool stopping() const { return stopped_ || std::uncaught_exceptions() > 0; }
    bool stopNoted() const;
    // A look, after which the run is stopping if the look threw.
    void lookNow();
    // The stop that a look met while a piece of writing had to be finished.
    [[noreturn]] void throwPending();
    // The milliseconds the last writes still have, their time starting at
    // the first call; 0 when it is over.
    int lastWritesLeftMs();
    // The wait's length: `leftMs` (-1: no limit) and lookEveryMs, the shorter.
    int waitMs(int leftMs) const;

    bool stopped_ = false;
    std::exception_ptr pending_;
    std::optional<Clock::time_point> lastWritesEnd_;
};

}  // namespace run

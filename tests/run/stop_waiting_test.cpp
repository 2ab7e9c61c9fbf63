// The waits of both modes: a stop noted ends the run at the next look, and
// only once; once the run is stopping, nothing stops it again, and a piece
// of writing under way gets its last moment before a stop cuts it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <unistd.h>

#include "errors/run_end.h"
#include "errors/run_error.h"
#include "os/stop.h"
#include "run/stop_waiting.h"

namespace {

using errors::FailSite;
using errors::RunError;

// A pipe with nothing to read and no room to write: neither end is ready.
class StalledPipe {
public:
    StalledPipe() {
        EXPECT_EQ(pipe2(ends_, O_NONBLOCK | O_CLOEXEC), 0);
        const char block[4096] = {};
        while (write(ends_[1], block, sizeof block) > 0) {
        }
        // One with room again, for a write end that is ready.
        EXPECT_EQ(pipe2(empty_, O_NONBLOCK | O_CLOEXEC), 0);
    }
    ~StalledPipe() {
        for (const int fd : {ends_[0], ends_[1], empty_[0], empty_[1]}) close(fd);
    }
    // The reader comes back and takes what the full pipe holds.
    void drain() {
        char block[4096];
        while (read(ends_[0], block, sizeof block) > 0) {
        }
    }
    int silentReadEnd() const { return empty_[0]; }
    int fullWriteEnd() const { return ends_[1]; }
    int roomyWriteEnd() const { return empty_[1]; }

private:
    int ends_[2] = {-1, -1};
    int empty_[2] = {-1, -1};
};

// Notes a break for the length of a test: the note is the process's own, and
// the next test must not find it.
class BreakNoted {
public:
    BreakNoted() { os::noteStop(os::Stop::Break); }
    ~BreakNoted() { os::takeBreak(); }
};

TEST(StopWaiting, AStopNotedEndsTheRunAtTheNextLookAndOnlyOnce) {
    StalledPipe pipe;
    run::StopWaiting waiting;
    waiting.between();
    EXPECT_TRUE(waiting.until(pipe.roomyWriteEnd(), POLLOUT));
    BreakNoted noted;
    EXPECT_THROW(waiting.between(), errors::Stopped);
    // Stopping now: the blocks still to go out are not stopped again, and a
    // document that can take them gets them.
    EXPECT_NO_THROW(waiting.between());
    EXPECT_TRUE(waiting.until(pipe.roomyWriteEnd(), POLLOUT));
    EXPECT_TRUE(waiting.finish(pipe.roomyWriteEnd(), POLLOUT));
}

TEST(StopWaiting, AWaitWithAStopNotedEndsTheRun) {
    StalledPipe pipe;
    BreakNoted noted;
    run::StopWaiting reading;
    EXPECT_THROW(reading.until(pipe.silentReadEnd(), POLLIN), errors::Stopped);
    // The wait for a FIFO's reader, on the clock alone.
    run::StopWaiting opening;
    EXPECT_THROW(opening.until(-1, 0, 10), errors::Stopped);
}

// A piece of writing under way is not cut by a stop: it goes on when the
// reader takes it, and the stop leaves at the next look; a reader that has
// stalled gets the last writes' time, and then the stop leaves from there.
// Once the run is stopping, a stalled reader only makes the wait give up.
TEST(StopWaiting, APieceUnderWayGetsItsLastMomentBeforeAStopCutsIt) {
    StalledPipe pipe;
    BreakNoted noted;
    run::StopWaiting ready;
    EXPECT_TRUE(ready.finish(pipe.roomyWriteEnd(), POLLOUT));
    EXPECT_THROW(ready.between(), errors::Stopped);

    run::StopWaiting stalled;
    EXPECT_THROW(stalled.finish(pipe.fullWriteEnd(), POLLOUT), errors::Stopped);
    // Its time is spent: the next wait gives up at once.
    EXPECT_FALSE(stalled.finish(pipe.fullWriteEnd(), POLLOUT));
    EXPECT_FALSE(stalled.until(pipe.fullWriteEnd(), POLLOUT));
}

// While any exception unwinds the run (the document's last whole blocks
// going out on the way), a stop noted does not stop it a second time.
TEST(StopWaiting, NothingStopsARunThatIsAlreadyUnwinding) {
    StalledPipe pipe;
    BreakNoted noted;
    run::StopWaiting waiting;
    struct LastWrites {
        run::StopWaiting& waiting;
        int fd;
        bool& wrote;
        bool& stopped;
        ~LastWrites() {
            try {
                waiting.between();
                wrote = waiting.until(fd, POLLOUT);
            } catch (const errors::RunEnd&) {
                stopped = true;
            }
        }
    };
    bool wrote = false;
    bool stopped = false;
    try {
        LastWrites last{waiting, pipe.roomyWriteEnd(), wrote, stopped};
        throw RunError(106, FailSite::SourceReal);
    } catch (const RunError& error) {
        EXPECT_EQ(error.code, 106);
    }
    EXPECT_TRUE(wrote);
    EXPECT_FALSE(stopped);
}

// A mode's own look (the console's) throws the mode's stop, which may be any
// of the run's ends; one met while a piece of writing waits is kept and
// thrown once the piece's time is up.
class ModeWaiting final : public run::StopWaiting {
public:
    int looks = 0;
    bool due = false;
    std::function<void()> meanwhile = [] {};  // what happens while the mode looks

private:
    void look() override {
        ++looks;
        meanwhile();
        throw RunError(3, FailSite::ConsoleDevice);
    }
    bool lookDue() const override { return due; }
    int lookEveryMs() const override { return 1; }
};

TEST(StopWaiting, AModesLookEndsTheRunWithTheModesOwnEnd) {
    StalledPipe pipe;
    ModeWaiting between;
    between.between();
    EXPECT_EQ(between.looks, 0) << "nothing due, no stop noted";
    between.due = true;
    EXPECT_THROW(between.between(), RunError);
    EXPECT_NO_THROW(between.between()) << "the run is stopping";

    ModeWaiting reading;
    EXPECT_THROW(reading.until(pipe.silentReadEnd(), POLLIN), RunError);
    EXPECT_EQ(reading.looks, 1);

    ModeWaiting writing;
    try {
        writing.finish(pipe.fullWriteEnd(), POLLOUT);
        ADD_FAILURE() << "the stop met during the piece was not thrown";
    } catch (const RunError& error) {
        EXPECT_EQ(error.site, FailSite::ConsoleDevice);
    }
    EXPECT_EQ(writing.looks, 1) << "once the stop is known the mode is not asked again";

    // The reader takes the piece while the stop is held: the piece goes out,
    // and the stop leaves at the next look.
    ModeWaiting held;
    held.meanwhile = [&] { pipe.drain(); };
    EXPECT_TRUE(held.finish(pipe.fullWriteEnd(), POLLOUT));
    EXPECT_THROW(held.between(), RunError);
    EXPECT_EQ(held.looks, 1);
}

}  // namespace

// The waits on this system: a descriptor, the wake-up that a stop sends,
// and a pipe written between waits in pieces that never block.
#include "os/waiting.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "os/stop.h"
#include "os/system_errors.h"

namespace {

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int ends[2];
        EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
        read = ends[0];
        write = ends[1];
    }
    ~Pipe() {
        if (read >= 0) close(read);
        if (write >= 0) close(write);
    }
};

TEST(Waits, ADescriptorReadyOrNotAndTheWakeUp) {
    Pipe pipe;
    EXPECT_FALSE(os::waitReady(pipe.read, os::kReadable, -1, 0)) << "nothing to read yet";
    EXPECT_TRUE(os::waitReady(pipe.write, os::kWritable, -1, 0));
    ASSERT_EQ(write(pipe.write, "x", 1), 1);
    EXPECT_TRUE(os::waitReady(pipe.read, os::kReadable, -1, -1));
    // Input on the other descriptor ends the wait too, without `fd` ready.
    Pipe other;
    ASSERT_EQ(write(other.write, "k", 1), 1);
    char byte;
    ASSERT_EQ(read(pipe.read, &byte, 1), 1);
    EXPECT_FALSE(os::waitReady(pipe.read, os::kReadable, other.read, -1));

    // A stop noted wakes a wait without a limit: without the wake-up the
    // wait would never end (and the test's time limit would end it).
    os::openWake();
    os::noteStop(os::Stop::Break);
    EXPECT_FALSE(os::waitReady(pipe.read, os::kReadable, -1, -1));
    EXPECT_TRUE(os::takeBreak());
    EXPECT_EQ(os::stopNoted(), os::Stop::None);
    os::closeWake();
}

// A wait that says yes or no as told, and keeps its calls.
class ScriptedWaiting final : public os::Waiting {
public:
    explicit ScriptedWaiting(int finishesAllowed) : finishesAllowed_(finishesAllowed) {}
    void between() override {}
    bool until(int, short events, int) override {
        calls.push_back('u');
        EXPECT_EQ(events, os::kWritable);
        return true;
    }
    bool finish(int, short events) override {
        calls.push_back('f');
        EXPECT_EQ(events, os::kWritable);
        return int(calls.size()) - 1 <= finishesAllowed_;
    }
    std::string calls;

private:
    int finishesAllowed_;
};

TEST(Waits, APipeIsWrittenInPiecesBetweenWaits) {
    // The first piece after until(), which a stop may end; the rest after
    // finish(), each piece at most PIPE_BUF bytes, which a pipe that polls
    // writable takes whole.
    Pipe pipe;
    const std::string text(2 * PIPE_BUF + 10, 'w');
    ScriptedWaiting all(100);
    EXPECT_EQ(os::writeWaiting(pipe.write, text.data(), text.size(), all), 0);
    EXPECT_EQ(all.calls, "uff");
    std::string got(text.size(), '\0');
    EXPECT_EQ(read(pipe.read, got.data(), got.size()), ssize_t(text.size()));
    EXPECT_EQ(got, text);

    // A wait that gives up on a stopping run: what went out stays, the rest
    // is not tried.
    ScriptedWaiting givesUp(1);
    EXPECT_EQ(os::writeWaiting(pipe.write, text.data(), text.size(), givesUp), os::kErrorWouldWait);
    EXPECT_EQ(givesUp.calls, "uff");
    EXPECT_EQ(read(pipe.read, got.data(), got.size()), ssize_t(2 * PIPE_BUF));

    // A reader gone is the write's own error.
    close(pipe.read);
    pipe.read = -1;
    ScriptedWaiting broken(100);
    const auto former = signal(SIGPIPE, SIG_IGN);
    EXPECT_EQ(os::writeWaiting(pipe.write, text.data(), text.size(), broken), EPIPE);
    signal(SIGPIPE, former);
}

}  // namespace

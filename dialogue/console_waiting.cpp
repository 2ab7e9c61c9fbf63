/*
 * Gives the console its turns while reads and writes wait, and throws a stop only where a wait may
 * be left. between() and until() throw it; finish() holds it back in pending_ while the piece
 * under way can still complete, for the next wait to throw. Once stopped_ is set or an exception
 * is unwinding, nothing new is thrown, and the last pieces share one deadline.
 */
#include "dialogue/console_waiting.h"

#include <algorithm>
#include <exception>
#include <poll.h>

#include "os/stop.h"

namespace dialogue {

// An exception in flight counts as well: a second one leaving a destructor during unwinding would
// end the program.
bool ConsoleWaiting::stopping() const { return stopped_ || std::uncaught_exceptions() > 0; }

void ConsoleWaiting::tend() {
    try {
        console_.tend();
    } catch (...) {
        stopped_ = true;
        throw;
    }
}

void ConsoleWaiting::throwPending() {
    const console::ConsoleStop stop = *pending_;
    pending_.reset();
    stopped_ = true;
    throw stop;
}

int ConsoleWaiting::lastWritesLeftMs() {
    const Clock::time_point now = Clock::now();
    // Set at the first call and then kept, so later pieces share what is left instead of each
    // getting a full kLastWrites.
    if (!lastWritesEnd_) lastWritesEnd_ = now + kLastWrites;
    // Rounded up, so 0.3 ms left gives 1 and not 0, which finish() takes as time run out.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*lastWritesEnd_ - now).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

void ConsoleWaiting::between() {
    if (stopping()) return;
    if (pending_) throwPending();
    if (os::stopNoted() != os::Stop::None || console_.refreshDue()) tend();
}

bool ConsoleWaiting::until(int fd, short events, int timeoutMs) {
    if (stopping()) return fd >= 0 && finish(fd, events);
    if (pending_) throwPending();
    if (os::stopNoted() != os::Stop::None) tend();
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        struct pollfd fds[2];
        unsigned count = 0;
        if (fd >= 0) fds[count++] = {fd, events, 0};
        const int terminal = console_.inputDescriptor();
        if (terminal >= 0) fds[count++] = {terminal, POLLIN, 0};
        int waitMs = kLookMs;
        if (timeoutMs >= 0) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
            waitMs = static_cast<int>(std::clamp<long long>(left, 0, kLookMs));
        }
        os::pollWithWake(fds, count, waitMs);
        if (fd >= 0 && fds[0].revents != 0) return true;
        // Time running out gives true as well, so true does not prove that fd is ready.
        if (timeoutMs >= 0 && Clock::now() >= end) return true;
        tend();
    }
}

bool ConsoleWaiting::finish(int fd, short events) {
    for (;;) {
        const bool stopKnown = stopping() || pending_ || os::stopNoted() != os::Stop::None;
        int waitMs = kLookMs;
        if (stopKnown) {
            waitMs = std::min(waitMs, lastWritesLeftMs());
            if (waitMs == 0) {
                // The piece stays cut. A stop not yet thrown leaves now, unless
                // the run is already on its way out.
                if (!stopping()) {
                    if (pending_) throwPending();
                    tend();
                }
                return false;
            }
        }
        // Once a stop is known the console has nothing more to say; before,
        // its keys are taken, and a stop among them kept for later.
        struct pollfd fds[2] = {{fd, events, 0}, {console_.inputDescriptor(), POLLIN, 0}};
        os::pollWithWake(fds, stopKnown || fds[1].fd < 0 ? 1 : 2, waitMs);
        if (fds[0].revents != 0) return true;
        if (!stopKnown) {
            try {
                console_.tend();
            } catch (const console::ConsoleStop& stop) {
                // Thrown from here the stop would cut the piece; kept, it starts the deadline on
                // the next turn.
                pending_ = stop;
            }
        }
    }
}

}  // namespace dialogue

/*
 * Waits in steps, looking for a stop between them, and turns a stop into an exception. between()
 * and until() throw it at once; finish() keeps one met by its look in pending_, so that the piece
 * under way can go out, and the next between() or until() throws it. Once stopped_ is set or an
 * exception is unwinding, no wait looks again, and lastWritesEnd_ limits them together.
 */
#include "run/stop_waiting.h"

#include <algorithm>
#include <climits>

#include "errors/run_end.h"
#include "os/stop.h"

namespace run {

void StopWaiting::look() {
    if (stopNoted()) throw errors::Stopped();
}

bool StopWaiting::stopNoted() const { return os::stopNoted() != os::Stop::None; }

void StopWaiting::lookNow() {
    try {
        look();
    } catch (const errors::RunEnd&) {
        stopped_ = true;
        throw;
    }
}

void StopWaiting::throwPending() {
    const std::exception_ptr stop = pending_;
    pending_ = nullptr;
    // Set before the throw, so that writes during and after the unwinding take the stopping path.
    stopped_ = true;
    std::rethrow_exception(stop);
}

int StopWaiting::lastWritesLeftMs() {
    const Clock::time_point now = Clock::now();
    // One deadline serves all the last writes: if the first wait uses 200 ms of the 500, the next
    // has 300.
    if (!lastWritesEnd_) lastWritesEnd_ = now + kLastWrites;
    // Rounded up: 0.3 ms left gives 1, since 0 would mean the time is over.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*lastWritesEnd_ - now).count();
    return left > 0 ? static_cast<int>(std::min<long long>(left, INT_MAX)) : 0;
}

int StopWaiting::waitMs(int leftMs) const {
    const int every = lookEveryMs();
    if (leftMs < 0) return every;
    return every < 0 ? leftMs : std::min(leftMs, every);
}

void StopWaiting::between() {
    if (stopping()) return;
    if (pending_) throwPending();
    if (stopNoted() || lookDue()) lookNow();
}

bool StopWaiting::until(int fd, short events, int timeoutMs) {
    if (stopping()) return fd >= 0 && finish(fd, events);
    if (pending_) throwPending();
    if (stopNoted()) lookNow();
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int leftMs = -1;
        if (timeoutMs >= 0) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
            leftMs = static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
        }
        if (os::waitReady(fd, events, alsoWatched(), waitMs(leftMs))) return true;
        // A timeout returns true just as readiness does, so true alone does not prove the
        // descriptor ready.
        if (timeoutMs >= 0 && Clock::now() >= end) return true;
        lookNow();
    }
}

bool StopWaiting::finish(int fd, short events) {
    for (;;) {
        // Worked out anew on each pass, since the look below may have set pending_.
        const bool stopKnown = stopping() || pending_ || stopNoted();
        int leftMs = -1;
        if (stopKnown) {
            leftMs = lastWritesLeftMs();
            if (leftMs == 0) {
                // The piece stays cut. A stop not yet thrown leaves now,
                // unless the run is already on its way out.
                if (!stopping()) {
                    if (pending_) throwPending();
                    lookNow();
                }
                return false;
            }
        }
        // Once a stop is known the mode has nothing more to say; before, its
        // look is taken, and a stop met there kept for later.
        if (os::waitReady(fd, events, stopKnown ? -1 : alsoWatched(), waitMs(leftMs))) return true;
        if (!stopKnown) {
            try {
                look();
            } catch (const errors::RunEnd&) {
                pending_ = std::current_exception();
            }
        }
    }
}

}  // namespace run

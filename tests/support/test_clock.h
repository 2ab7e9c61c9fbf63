#pragma once
// A clock for the console that moves only when the test moves it: by
// advance(), or by `step` at every look, as time passes during a busy
// conversion. It starts far from zero, as the steady clock does, so that the
// console's first look finds its refresh overdue.

#include <chrono>

#include "console/console.h"

namespace testing_support {

class TestClock final : public console::Clock {
public:
    TimePoint now() override {
        const TimePoint seen = now_;
        now_ += step;
        ++looks_;
        return seen;
    }
    void advance(std::chrono::steady_clock::duration by) { now_ += by; }
    // The time, without counting as a look or moving the clock.
    TimePoint time() const { return now_; }
    // How often the console has looked at the clock.
    long looks() const { return looks_; }

    // How far the clock moves at every look.
    std::chrono::steady_clock::duration step{0};

private:
    TimePoint now_ = TimePoint(std::chrono::hours(1));
    long looks_ = 0;
};

}  // namespace testing_support

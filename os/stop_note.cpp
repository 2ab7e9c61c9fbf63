// The stop note itself, the same on every platform: what a signal handler or
// the console's control handler notes, and what the waits and the run read.
// Each platform wakes its waits in its own way (wake()).
#include <atomic>

#include "os/stop.h"

namespace os {
namespace {

// Lock-free, so that handlers and the program may both change it.
std::atomic<int> gNote{0};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

void noteStop(Stop stop) {
    int current = gNote.load();
    while (current < static_cast<int>(stop) && !gNote.compare_exchange_weak(current, static_cast<int>(stop))) {
    }
    wake();
}

Stop stopNoted() { return static_cast<Stop>(gNote.load(std::memory_order_relaxed)); }

bool takeBreak() {
    int expected = static_cast<int>(Stop::Break);
    return gNote.compare_exchange_strong(expected, static_cast<int>(Stop::None));
}

}  // namespace os

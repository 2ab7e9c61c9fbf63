#pragma once
// The note that the run has been asked to stop, and the wake-up that every
// wait of the program hears. Signal handlers leave the note and write a byte
// into the wake pipe; whatever waits on a descriptor (the terminal, a list or
// a document that is a pipe) waits on the wake pipe too, so that a stop is
// seen at once, whatever the program waits on.

#include <poll.h>

namespace os {

enum class Stop : int {
    None = 0,
    Break = 1,  // SIGINT, as Ctrl+C: the run stops, the window stays
    End = 2,    // SIGTERM, SIGHUP: the window closes, the program ends
};

// Creates the wake pipe (once; later calls do nothing). Before it exists,
// wake() and pollWithWake() simply do without it.
void openWake();
void closeWake();

// Safe inside a signal handler.
void wake();
// Keeps the stronger of the note already there and `stop` (an End is never
// turned back into a Break), and wakes every wait. Safe inside a handler.
void noteStop(Stop stop);
// The note as it stands; a cheap load.
Stop stopNoted();
// Takes a Break note (true, and the note is cleared); an End stays.
bool takeBreak();

// poll(2) over `fds` (at most 3) and the wake pipe, which is emptied when it
// was written. Returns how many of `fds` have events: 0 when the call timed
// out, was interrupted or only woken; -1 with errno on failure.
int pollWithWake(struct pollfd* fds, unsigned count, int timeoutMs);

// The wait of a run's files: returns once `fd` is ready for `events` (as
// Waiting takes them), `alsoReadable` has input, the wake pipe was written,
// or `timeoutMs` has passed (-1: no limit); a descriptor below 0 is not
// watched. True when `fd` is ready.
bool waitReady(int fd, short events, int alsoReadable, int timeoutMs);

}  // namespace os

#pragma once
// The note that the run has been asked to stop, and the wake-up that every
// wait of the program hears. Whatever notices a stop (a signal handler on
// POSIX, the console's control handler on Windows) leaves the note and wakes
// the waits; whatever waits on a descriptor (the terminal, a list or a
// document that is a pipe) waits for the wake-up too, so that a stop is seen
// at once, whatever the program waits on.

namespace os {

enum class Stop : int {
    None = 0,
    Break = 1,  // SIGINT, as Ctrl+C (and Ctrl+Break): the run stops, the window stays
    End = 2,    // SIGTERM, SIGHUP, the window closed: the program ends
};

// Creates the wake-up (once; later calls do nothing): a pipe on POSIX, an
// event on Windows. Before it exists, wake() and the waits do without it.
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

// What a wait waits for on a descriptor.
enum WaitEvents : short {
    kReadable = 0x1,
    kWritable = 0x4,
};

// The wait of a run's files: returns once `fd` is ready for `events` (as
// Waiting takes them), `alsoReadable` has input, the wake pipe was written,
// or `timeoutMs` has passed (-1: no limit); a descriptor below 0 is not
// watched. True when `fd` is ready.
bool waitReady(int fd, short events, int alsoReadable, int timeoutMs);

// The modes' calls into the table of os/signals.h, where each is
// implemented beside the handlers. The command line's handlers: SIGINT,
// SIGTERM and a hang-up (on Windows Ctrl+C, Ctrl+Break and the closing of
// the console) leave an End note; every other ending signal undoes and ends
// the program as itself. A signal ignored when the program started (a job
// started in the background by a shell without job control) stays ignored,
// as the shell meant.
void catchEndingStops();
// A document past the file size limit fails as a write with its error
// number instead of ending the program by a signal (SIGXFSZ).
void ignoreFileSizeSignal();
// A document on a pipe whose reader has gone fails as a write with its error
// number instead of ending the program by a signal (SIGPIPE). Windows has
// neither signal: such writes fail with their error there.
void ignoreBrokenPipeSignal();
// After the window is gone: a hang-up or SIGTERM (on Windows Ctrl+C) has
// nothing left to end and must not kill the program once the console has
// put the former actions back.
void holdEndingSignals();

}  // namespace os

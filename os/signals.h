#pragma once
// The signals of the process, installed in one place per platform from one
// table of which signal does what in which mode (posix/signals.cpp; on
// Windows the console's control events, windows/signals.cpp). The modes
// only say which they are; what a signal then does is the table's.
//
// Every signal that ends the program, in either mode, first undoes what the
// program registered here for that moment: the hidden names of new files
// are removed, and a destination that would be left holding a cut container
// is cut back to where the program's bytes began.

#include <cstdint>

namespace os {

enum class SignalMode {
    CommandLine,  // stops end the run with its code; every other ending signal ends it as itself
    Dialogue,     // the console's: a break, the window's end, its size, its return from a job stop
};

// What the console does within the dialogue's handlers. Each is called from
// a handler and must be safe there; any may be null.
struct ConsoleSignals {
    void (*leaving)() = nullptr;    // the program ends: the terminal is put back
    void (*resized)() = nullptr;    // the window changed size
    void (*continued)() = nullptr;  // the program came back from a job stop
    // What a second stop, or a window closing that the run does not answer
    // in time, ends the program with at once.
    int stoppedStatus = 1;
};

// Installs the table's handlers for `mode`, and opens the wake-up (stop.h);
// false, and nothing changes, while the handlers of a mode are installed.
bool catchSignals(SignalMode mode, const ConsoleSignals& console = {});
// Puts back each signal whose row says so as it was found by catchSignals
// (the dialogue's, when the console lets the terminal go); the stops that
// end the window keep their handler. Closes the wake-up.
void releaseSignals();

// The signals that others send held back while the terminal changes hands,
// so that a handler finds it either all set or all restored; the calls nest.
void holdSentSignals();
void letSentSignalsIn();

// From now until forgetCutBack, a signal that ends the program cuts `fd` back
// to `offset` before it does: a container that can only be whole (a zip) is
// then absent, not cut, whatever ends the program.
void cutBackOnEnding(int fd, std::uint64_t offset);
void forgetCutBack(int fd);

}  // namespace os

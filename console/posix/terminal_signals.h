#pragma once
// The process's signals while the console holds the terminal, and the one
// way back to the terminal as it was found. The handlers themselves are
// installed by os/signals.h from its table, the dialogue's column; the
// console gives them the terminal's restoring and its notes.
//
// A break (SIGINT), a hang-up (SIGHUP) and SIGTERM only leave their note
// (os/stop.h), which wakes every wait: the run ends from where it sees the
// note, through its one way of stopping, so that a stop by a signal leaves
// the files as any other stop does. A second SIGTERM or hang-up while the
// first is still being answered ends the program at once with 255, the
// terminal restored. Every other signal whose default action ends the
// program, a crash among them, restores the terminal first and then takes
// its former course (unless the program was started with it ignored, which
// it then stays); so do std::terminate and exit.

#include <signal.h>
#include <termios.h>

namespace console::signals {

// Installs the handlers for the terminal on `terminalFd`, and opens the wake
// pipe; only one terminal at a time. False when another already holds them.
bool take(int terminalFd);
// Puts the signals back as each one's row of the table says, closes the wake
// pipe. SIGTERM and SIGHUP keep their handler: see the table.
void release();

// The modes the terminal was found in, and the raw ones the console uses.
// From markRaw on, every way out puts the found ones back.
void rememberModes(const struct termios& found, const struct termios& raw);
const struct termios& rawModes();
void markRaw();
// Puts the terminal back as it was found, once. Safe inside a signal handler.
void restoreTerminal();

// The notes the handlers left besides the stops; each is taken (cleared) by
// reading it.
bool takeResize();
bool takeContinued();

// Holds back the signals that others send while the terminal changes hands,
// so that their handler finds it either all set or all restored.
class EndingSignalsHeld {
public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
};

}  // namespace console::signals

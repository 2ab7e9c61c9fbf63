#pragma once
// The process's signals while the console holds the terminal, and the one
// way back to the terminal as it was found.
//
// The handlers only note what arrived and wake the device's wait through a
// pipe; the device takes the notes between waits. SIGTERM and SIGHUP close
// the window: the terminal is restored and the program ends with 255. A
// crash, std::terminate and exit restore the terminal too.

#include <signal.h>
#include <termios.h>

namespace console::signals {

// Installs the handlers for the terminal on `terminalFd`; only one terminal
// at a time. False when another already holds them.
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

// The notes the handlers left; each is taken (cleared) by reading it.
bool takeBreak();
bool breakPending();
bool takeResize();
bool takeContinued();

// Readable when a handler has left a note; drain() empties it.
int wakeDescriptor();
void drainWake();

// Holds back the signals that end the program while the terminal changes
// hands, so that their handler finds it either all set or all restored.
class EndingSignalsHeld {
public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t previous_;
};

}  // namespace console::signals

/*
 * Puts the terminal back when the program leaves by a handled signal, std::terminate or exit, and
 * notes resizes and continues for the device to collect. take must come first, then rememberModes,
 * then markRaw, which arms restoreTerminal. The handlers reach the descriptor and the saved modes
 * through file-wide state.
 */
#include "console/posix/terminal_signals.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <unistd.h>

#include "errors/exit_codes.h"
#include "os/signals.h"
#include "os/write_all.h"

namespace console::signals {
namespace {

// What the handlers need, kept where they can reach it. Everything they
// touch is prepared beforehand; they make only async-signal-safe calls.
int gTerminal = -1;
struct termios gFoundModes;
struct termios gRawModes;
volatile sig_atomic_t gRawActive = 0;
// Main screen back, the saved title back, cursor shown.
constexpr char kRestoreBytes[] = "\x1b[?1049l\x1b[23;2t\x1b[?25h";
volatile sig_atomic_t gResizePending = 0;
volatile sig_atomic_t gContinued = 0;

// The console's part in the handlers that os/signals.h installs.
void onResize() { gResizePending = 1; }
void onContinue() { gContinued = 1; }

std::terminate_handler gPreviousTerminate = nullptr;

[[noreturn]] void onTerminate() {
    restoreTerminal();
    if (gPreviousTerminate != nullptr) gPreviousTerminate();
    std::abort();
}

void restoreAtExit() { restoreTerminal(); }

}  // namespace

bool take(int terminalFd) {
    if (gTerminal >= 0) return false;
    // Cleared before the handlers go in, so that a note they leave from then on is kept.
    gResizePending = 0;
    gContinued = 0;
    os::ConsoleSignals console;
    console.leaving = restoreTerminal;
    console.stoppedStatus = errors::kExitStopped;
    console.resized = onResize;
    console.continued = onContinue;
    if (!os::catchSignals(os::SignalMode::Dialogue, console)) return false;
    gTerminal = terminalFd;
    gPreviousTerminate = std::set_terminate(onTerminate);
    // A static, since take may run again after release, while atexit has no way to unregister.
    static const bool registered = std::atexit(restoreAtExit) == 0;
    (void)registered;
    return true;
}

// The terminal must be restored before this: afterwards gTerminal is -1 and restoreTerminal has no
// descriptor to write to.
void release() {
    os::releaseSignals();
    std::set_terminate(gPreviousTerminate);
    gTerminal = -1;
}

void rememberModes(const struct termios& found, const struct termios& raw) {
    gFoundModes = found;
    gRawModes = raw;
}

const struct termios& rawModes() { return gRawModes; }

void markRaw() { gRawActive = 1; }

void restoreTerminal() {
    if (!gRawActive) return;
    // Cleared first, so that a handler interrupting the lines below returns at the check instead
    // of restoring again.
    gRawActive = 0;
    os::writeAll(gTerminal, kRestoreBytes, sizeof kRestoreBytes - 1);
    tcsetattr(gTerminal, TCSANOW, &gFoundModes);
}

bool takeResize() {
    if (!gResizePending) return false;
    // Cleared before the caller reads the size, so a resize during that reading is noted anew.
    gResizePending = 0;
    return true;
}

bool takeContinued() {
    if (!gContinued) return false;
    gContinued = 0;
    return true;
}

EndingSignalsHeld::EndingSignalsHeld() { os::holdSentSignals(); }

EndingSignalsHeld::~EndingSignalsHeld() { os::letSentSignalsIn(); }

}  // namespace console::signals

// Every console control handler of the process is installed here, from the
// table below: Windows has no signals, but its control events are the same
// stops.
#include "os/signals.h"

#include "os/stop.h"
#include "os/windows/wide.h"

namespace os {
namespace {

// Which control event does what in which mode.
//
// | event                          | command line              | dialogue                          |
// |--------------------------------|---------------------------|-----------------------------------|
// | Ctrl+C, Ctrl+Break             | End note: the run ends    | Break note: the run stops, the    |
// |                                | with its stop status      | window stays                      |
// | the window closed, logoff,     | End note, and the grace   | End note, the grace; then the     |
// | shutdown                       | for the run to end itself | console put back, the stop status |
//
// Returning from a closing event ends the program at once: the handler
// waits out a grace in which the run ends itself, its new files removed.
// The command line's grace is within what Windows gives (5 s); the
// dialogue's is shorter, leaving time to put the console back.
constexpr DWORD kCommandLineGraceMs = 4000;
constexpr DWORD kDialogueGraceMs = 3000;

bool gCaught = false;
SignalMode gMode = SignalMode::CommandLine;
ConsoleSignals gConsole;

bool isBreak(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }

BOOL WINAPI onControl(DWORD event) {
    if (gMode == SignalMode::Dialogue) {
        if (isBreak(event)) {
            noteStop(Stop::Break);
            return TRUE;
        }
        noteStop(Stop::End);
        Sleep(kDialogueGraceMs);
        if (gConsole.leaving != nullptr) gConsole.leaving();
        ExitProcess(UINT(gConsole.stoppedStatus));
    }
    noteStop(Stop::End);
    if (!isBreak(event)) Sleep(kCommandLineGraceMs);
    return TRUE;
}

}  // namespace

bool catchSignals(SignalMode mode, const ConsoleSignals& console) {
    if (gCaught) return false;
    gCaught = true;
    gMode = mode;
    gConsole = console;
    openWake();
    SetConsoleCtrlHandler(onControl, TRUE);
    return true;
}

void releaseSignals() {
    SetConsoleCtrlHandler(onControl, FALSE);
    closeWake();
    gConsole = ConsoleSignals{};
    gCaught = false;
}

// The console's own events wait in its input until read: nothing arrives
// that must be held back.
void holdSentSignals() {}
void letSentSignalsIn() {}

// Nothing ends a program on Windows without its run unwinding first (the
// closing events above wait for it), and KMZ is not packed there.
void cutBackOnEnding(int, std::uint64_t) {}
void forgetCutBack(int) {}

void catchEndingStops() { catchSignals(SignalMode::CommandLine); }

// No signals end a writer on Windows: a closed pipe or a full disk is the
// write's own error already.
void ignoreFileSizeSignal() {}
void ignoreBrokenPipeSignal() {}

void holdEndingSignals() { SetConsoleCtrlHandler(nullptr, TRUE); }

}  // namespace os

// Every console control handler of the process is installed here, from the
// table below: Windows has no signals, but its control events are the same
// stops.
#include "os/signals.h"

#include <mutex>
#include <vector>

#include "os/files.h"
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
// waits out a grace in which the run ends itself, its new files removed and
// a KMZ taken back; a run still going after it has its KMZ cut back here.
// The command line's grace is within what Windows gives (5 s); the
// dialogue's is shorter, leaving time to put the console back.
constexpr DWORD kCommandLineGraceMs = 4000;
constexpr DWORD kDialogueGraceMs = 3000;

bool gCaught = false;
SignalMode gMode = SignalMode::CommandLine;
ConsoleSignals gConsole;

bool isBreak(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }

// What a closing event cuts back when the run has not ended within the
// grace; the handler runs on a thread of its own, so a lock is enough.
struct CutBack {
    int fd = -1;
    std::uint64_t offset = 0;
};
std::mutex gCutBacksLock;
std::vector<CutBack> gCutBacks;

void undoForEnding() {
    const std::lock_guard<std::mutex> lock(gCutBacksLock);
    for (const CutBack& cut : gCutBacks) cutAt(cut.fd, cut.offset);
}

BOOL WINAPI onControl(DWORD event) {
    if (gMode == SignalMode::Dialogue) {
        if (isBreak(event)) {
            noteStop(Stop::Break);
            return TRUE;
        }
        noteStop(Stop::End);
        Sleep(kDialogueGraceMs);
        if (gConsole.leaving != nullptr) gConsole.leaving();
        undoForEnding();
        ExitProcess(UINT(gConsole.stoppedStatus));
    }
    noteStop(Stop::End);
    if (isBreak(event)) return TRUE;
    Sleep(kCommandLineGraceMs);
    // Still here: Windows ends the program when this returns.
    undoForEnding();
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

void cutBackOnEnding(int fd, std::uint64_t offset) {
    const std::lock_guard<std::mutex> lock(gCutBacksLock);
    gCutBacks.push_back(CutBack{fd, offset});
}

void forgetCutBack(int fd) {
    const std::lock_guard<std::mutex> lock(gCutBacksLock);
    std::erase_if(gCutBacks, [fd](const CutBack& cut) { return cut.fd == fd; });
}

void catchEndingStops() { catchSignals(SignalMode::CommandLine); }

// No signals end a writer on Windows: a closed pipe or a full disk is the
// write's own error already.
void ignoreFileSizeSignal() {}
void ignoreBrokenPipeSignal() {}

void holdEndingSignals() { SetConsoleCtrlHandler(nullptr, TRUE); }

}  // namespace os

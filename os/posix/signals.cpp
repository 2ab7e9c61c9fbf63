// Every handler of the process is installed here, from the table below.
#include "os/signals.h"

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "os/posix/ending_cleanup.h"
#include "os/stop.h"

namespace os {
namespace {

// --- what an ending signal undoes ---------------------------------------------

// Plain storage that a handler can read at any moment; an entry is filled
// with the signals held, then marked used.
struct Leftover {
    volatile sig_atomic_t used = 0;
    int folder = -1;
    char name[NAME_MAX + 1] = {};
};
std::array<Leftover, 4> gLeftovers;

struct CutBack {
    volatile sig_atomic_t used = 0;
    int fd = -1;
    off_t offset = 0;
};
std::array<CutBack, 4> gCutBacks;

void undoForEnding() {
    for (Leftover& leftover : gLeftovers)
        if (leftover.used) unlinkat(leftover.folder, leftover.name, 0);
    for (CutBack& cut : gCutBacks)
        if (cut.used && ftruncate(cut.fd, cut.offset) != 0) {
            // Nothing more can be done on the way out.
        }
}

// --- the actions ----------------------------------------------------------------

enum class Action {
    Untouched,  // left as the program found it
    Ignore,
    Stop,       // an End note (stop.h): the run ends where it next looks, with its code
    Break,      // a Break note: the dialogue's run stops, the window stays
    StopTwice,  // an End note; a second one while the first is answered ends the program at once
    Resize,     // the console's window changed size
    Continue,   // the program came back from a job stop
    Ending,     // undoes what was registered, then the signal takes its former course
};

// How a signal comes: sent (by another process, a timer, the program's own
// abort), which may be held back; or raised by the fault of an instruction,
// which cannot wait and comes again when the handler returns.
enum class Comes { Sent, Fault };

// Whether the dialogue's row returns to the action found when the console
// lets the terminal go.
enum class AtRelease {
    PutBack,
    Keep,  // a hang-up or SIGTERM passed on while the program is on its way
           // out only leaves its note: the program ends with its code
};

struct Row {
    int number;
    Action commandLine;
    Action dialogue;
    Comes comes;
    AtRelease atRelease;
};

// Which signal does what in which mode.
//
// The command line: SIGINT, SIGTERM and a hang-up stop the run, which ends
// with its stop status (255) after removing its new file or taking its zip
// back; every other signal whose default action ends the program (SIGPIPE
// too: a reader gone ends a program in a pipe silently) undoes the same and
// then ends the program as that signal would, so that a KMZ is whole or
// absent whatever ends the run. A document past the file size limit fails
// as a write.
//
// The dialogue: SIGINT is the break; SIGTERM and a hang-up end the window
// (a second while the first is answered ends the program at once with the
// stop status); the window's size and a return from a job stop are noted
// for the console; a reader gone and the file size limit fail as writes,
// reported; every other ending signal puts the terminal back, undoes, and
// takes its course.
//
// In both modes an ending signal ignored when the program started stays
// ignored, as `nohup` and `trap '' SIGNAL` mean; in the command line the
// stops too, while the dialogue's stops are its own. Every real-time
// signal (SIGRTMIN..SIGRTMAX, known only at run time) is a row as SIGUSR1's.
constexpr Row kRows[] = {
    // signal      command line        dialogue            comes        at release
    {SIGINT,       Action::Stop,       Action::Break,      Comes::Sent,  AtRelease::PutBack},
    {SIGTERM,      Action::Stop,       Action::StopTwice,  Comes::Sent,  AtRelease::Keep},
    {SIGHUP,       Action::Stop,       Action::StopTwice,  Comes::Sent,  AtRelease::Keep},
    {SIGWINCH,     Action::Untouched,  Action::Resize,     Comes::Sent,  AtRelease::PutBack},
    {SIGCONT,      Action::Untouched,  Action::Continue,   Comes::Sent,  AtRelease::PutBack},
    {SIGPIPE,      Action::Ending,     Action::Ignore,     Comes::Sent,  AtRelease::Keep},
    {SIGXFSZ,      Action::Ignore,     Action::Ignore,     Comes::Sent,  AtRelease::Keep},
    {SIGQUIT,      Action::Ending,     Action::Ending,     Comes::Sent,  AtRelease::PutBack},
    {SIGUSR1,      Action::Ending,     Action::Ending,     Comes::Sent,  AtRelease::PutBack},
    {SIGUSR2,      Action::Ending,     Action::Ending,     Comes::Sent,  AtRelease::PutBack},
    {SIGALRM,      Action::Ending,     Action::Ending,     Comes::Sent,  AtRelease::PutBack},
    {SIGVTALRM,    Action::Ending,     Action::Ending,     Comes::Sent,  AtRelease::PutBack},
    {SIGPROF,      Action::Ending,     Action::Ending,     Comes::Sent,  AtRelease::PutBack},
    {SIGIO,        Action::Ending,     Action::Ending,     Comes::Sent,  AtRelease::PutBack},
    {SIGPWR,       Action::Ending,     Action::Ending,     Comes::Sent,  AtRelease::PutBack},
    {SIGXCPU,      Action::Ending,     Action::Ending,     Comes::Sent,  AtRelease::PutBack},
    {SIGSTKFLT,    Action::Ending,     Action::Ending,     Comes::Sent,  AtRelease::PutBack},
    {SIGABRT,      Action::Ending,     Action::Ending,     Comes::Sent,  AtRelease::PutBack},
    {SIGSEGV,      Action::Ending,     Action::Ending,     Comes::Fault, AtRelease::PutBack},
    {SIGBUS,       Action::Ending,     Action::Ending,     Comes::Fault, AtRelease::PutBack},
    {SIGFPE,       Action::Ending,     Action::Ending,     Comes::Fault, AtRelease::PutBack},
    {SIGILL,       Action::Ending,     Action::Ending,     Comes::Fault, AtRelease::PutBack},
    {SIGTRAP,      Action::Ending,     Action::Ending,     Comes::Fault, AtRelease::PutBack},
    {SIGSYS,       Action::Ending,     Action::Ending,     Comes::Fault, AtRelease::PutBack},
};

// Calls `use` with each row: the table's, then one for each real-time signal.
template <typename Use>
void forEachRow(Use use) {
    for (const Row& row : kRows) use(row);
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number)
        use(Row{number, Action::Ending, Action::Ending, Comes::Sent, AtRelease::PutBack});
}

// What the handlers need, set before they are installed.
ConsoleSignals gConsole;
bool gCaught = false;
struct sigaction gPrevious[NSIG];
bool gInstalled[NSIG];
Comes gComes[NSIG];

void leave() {
    if (gConsole.leaving != nullptr) gConsole.leaving();
}

void onStop(int, siginfo_t*, void*) { noteStop(Stop::End); }

void onBreak(int, siginfo_t*, void*) { noteStop(Stop::Break); }

void onStopTwice(int, siginfo_t*, void*) {
    if (stopNoted() == Stop::End) {
        leave();
        undoForEnding();
        _exit(gConsole.stoppedStatus);
    }
    noteStop(Stop::End);
}

void onResize(int, siginfo_t*, void*) {
    if (gConsole.resized != nullptr) gConsole.resized();
    wake();
}

void onContinue(int, siginfo_t*, void*) {
    if (gConsole.continued != nullptr) gConsole.continued();
    wake();
}

// The terminal back, what was registered undone, then the signal's former
// course: a fault comes again when the handler returns; any other signal is
// raised again, and arrives once the handler is done.
void onEnding(int number, siginfo_t* info, void*) {
    leave();
    undoForEnding();
    sigaction(number, &gPrevious[number], nullptr);
    const bool sent = info == nullptr || info->si_code <= 0 || info->si_code == SI_KERNEL;
    if (gComes[number] == Comes::Sent || sent) raise(number);
}

using Handler = void (*)(int, siginfo_t*, void*);

Handler handlerOf(Action action) {
    switch (action) {
    case Action::Stop: return onStop;
    case Action::Break: return onBreak;
    case Action::StopTwice: return onStopTwice;
    case Action::Resize: return onResize;
    case Action::Continue: return onContinue;
    case Action::Ending: return onEnding;
    case Action::Untouched:
    case Action::Ignore: break;
    }
    return nullptr;
}

// The crash handlers' own stack, so that a stack overflow reaches them too;
// set only where none was set before.
alignas(16) char gCrashStack[1 << 16];
stack_t gPreviousStack;
bool gStackSet = false;

void setCrashStack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0) return;
    stack_t own{};
    own.ss_sp = gCrashStack;
    own.ss_size = sizeof gCrashStack;
    gStackSet = sigaltstack(&own, &gPreviousStack) == 0;
}

void install(const Row& row, Action action, SignalMode mode) {
    gInstalled[row.number] = false;
    if (action == Action::Untouched) return;
    struct sigaction found{};
    if (sigaction(row.number, nullptr, &found) != 0) return;
    const bool ignoredAtStart = (found.sa_flags & SA_SIGINFO) == 0 && found.sa_handler == SIG_IGN;
    const bool dialogueStop = mode == SignalMode::Dialogue && (action == Action::Break || action == Action::StopTwice);
    if (ignoredAtStart && !dialogueStop && action != Action::Resize && action != Action::Continue) return;
    struct sigaction chosen{};
    sigemptyset(&chosen.sa_mask);
    if (action == Action::Ignore) {
        chosen.sa_handler = SIG_IGN;
    } else {
        chosen.sa_sigaction = handlerOf(action);
        // Restarted calls, so that file reads elsewhere never see EINTR (the
        // waits hear the wake-up instead); faults on the crash stack.
        chosen.sa_flags = SA_SIGINFO | (row.comes == Comes::Fault || row.number == SIGABRT ? SA_ONSTACK : SA_RESTART);
    }
    gComes[row.number] = row.comes;
    gInstalled[row.number] = sigaction(row.number, &chosen, &gPrevious[row.number]) == 0;
}

int gHeld = 0;
sigset_t gBeforeHeld;

}  // namespace

bool catchSignals(SignalMode mode, const ConsoleSignals& console) {
    if (gCaught) return false;
    gCaught = true;
    gConsole = console;
    openWake();
    setCrashStack();
    forEachRow([mode](const Row& row) {
        install(row, mode == SignalMode::CommandLine ? row.commandLine : row.dialogue, mode);
    });
    return true;
}

void releaseSignals() {
    forEachRow([](const Row& row) {
        if (gInstalled[row.number] && row.atRelease == AtRelease::PutBack) {
            sigaction(row.number, &gPrevious[row.number], nullptr);
            gInstalled[row.number] = false;
        }
    });
    if (gStackSet) sigaltstack(&gPreviousStack, nullptr);
    gStackSet = false;
    closeWake();
    gConsole = ConsoleSignals{};
    gCaught = false;
}

void holdSentSignals() {
    if (gHeld++ > 0) return;
    sigset_t held;
    sigemptyset(&held);
    forEachRow([&held](const Row& row) {
        if (row.comes == Comes::Sent) sigaddset(&held, row.number);
    });
    sigprocmask(SIG_BLOCK, &held, &gBeforeHeld);
}

void letSentSignalsIn() {
    if (gHeld == 0 || --gHeld > 0) return;
    sigprocmask(SIG_SETMASK, &gBeforeHeld, nullptr);
}

void cutBackOnEnding(int fd, std::uint64_t offset) {
    for (CutBack& cut : gCutBacks) {
        if (cut.used) continue;
        cut.fd = fd;
        cut.offset = off_t(offset);
        cut.used = 1;
        return;
    }
}

void forgetCutBack(int fd) {
    for (CutBack& cut : gCutBacks)
        if (cut.used && cut.fd == fd) cut.used = 0;
}

void noteLeftover(int folder, const std::string& name) {
    for (Leftover& leftover : gLeftovers) {
        if (leftover.used) continue;
        leftover.folder = folder;
        std::snprintf(leftover.name, sizeof leftover.name, "%s", name.c_str());
        leftover.used = 1;
        return;
    }
}

void forgetLeftover(int folder, const std::string& name) {
    for (Leftover& leftover : gLeftovers)
        if (leftover.used && leftover.folder == folder && name == leftover.name) leftover.used = 0;
}

// The rows of a single signal, for the modes that set them before the
// handlers (stop.h).
void ignoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

void ignoreBrokenPipeSignal() { std::signal(SIGPIPE, SIG_IGN); }

void catchEndingStops() { catchSignals(SignalMode::CommandLine); }

void holdEndingSignals() {
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGHUP);
    sigaddset(&ending, SIGTERM);
    sigprocmask(SIG_BLOCK, &ending, nullptr);
}

}  // namespace os

#include "console/posix/terminal_signals.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <unistd.h>

#include "errors/exit_codes.h"
#include "os/stop.h"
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

void onBreak(int, siginfo_t*, void*) { os::noteStop(os::Stop::Break); }

void onResize(int, siginfo_t*, void*) {
    gResizePending = 1;
    os::wake();
}

void onContinue(int, siginfo_t*, void*) {
    gContinued = 1;
    os::wake();
}

// The window is to close: the run ends where it next looks. A second one
// while that is under way (a document that will not take its last blocks)
// ends the program at once.
void onEnd(int, siginfo_t*, void*) {
    if (os::stopNoted() == os::Stop::End) {
        restoreTerminal();
        _exit(errors::kExitStopped);
    }
    os::noteStop(os::Stop::End);
}

void onEnding(int number, siginfo_t* info, void*);

// What happens to a signal's handler when the console lets the terminal go.
enum class AtRelease {
    PutBack,  // the handler found at take() returns
    Keep,     // stays: a hang-up passed on while the program is on its way
              // out only leaves its note, the program ends with its code
};

// How a signal comes: sent (by another process, a timer, the program's own
// abort), which may wait while the terminal changes hands; or raised by the
// fault of an instruction, which cannot wait and comes again when the
// handler returns.
enum class Comes { Sent, Fault };

struct HandledSignal {
    int number;
    void (*handler)(int, siginfo_t*, void*);
    int flags;
    AtRelease atRelease;
    Comes comes;
};

// Restarted calls for the notes, so that file reads elsewhere never see
// EINTR (the waits hear the wake pipe instead). The crash handlers run on a
// stack of their own, so that a stack overflow reaches them too. Every
// real-time signal (SIGRTMIN..SIGRTMAX, known only at run time) is handled
// as the rows of ending signals are.
constexpr HandledSignal kSignals[] = {
    {SIGINT, onBreak, SA_RESTART, AtRelease::PutBack, Comes::Sent},
    {SIGWINCH, onResize, SA_RESTART, AtRelease::PutBack, Comes::Sent},
    {SIGCONT, onContinue, SA_RESTART, AtRelease::PutBack, Comes::Sent},
    {SIGTERM, onEnd, SA_RESTART, AtRelease::Keep, Comes::Sent},
    {SIGHUP, onEnd, SA_RESTART, AtRelease::Keep, Comes::Sent},
    // Every other signal whose default action ends the program.
    {SIGQUIT, onEnding, SA_RESTART, AtRelease::PutBack, Comes::Sent},
    {SIGUSR1, onEnding, SA_RESTART, AtRelease::PutBack, Comes::Sent},
    {SIGUSR2, onEnding, SA_RESTART, AtRelease::PutBack, Comes::Sent},
    {SIGALRM, onEnding, SA_RESTART, AtRelease::PutBack, Comes::Sent},
    {SIGVTALRM, onEnding, SA_RESTART, AtRelease::PutBack, Comes::Sent},
    {SIGPROF, onEnding, SA_RESTART, AtRelease::PutBack, Comes::Sent},
    {SIGIO, onEnding, SA_RESTART, AtRelease::PutBack, Comes::Sent},
    {SIGPWR, onEnding, SA_RESTART, AtRelease::PutBack, Comes::Sent},
    {SIGXCPU, onEnding, SA_RESTART, AtRelease::PutBack, Comes::Sent},
    {SIGSTKFLT, onEnding, SA_RESTART, AtRelease::PutBack, Comes::Sent},
    {SIGABRT, onEnding, SA_ONSTACK, AtRelease::PutBack, Comes::Sent},
    {SIGSEGV, onEnding, SA_ONSTACK, AtRelease::PutBack, Comes::Fault},
    {SIGBUS, onEnding, SA_ONSTACK, AtRelease::PutBack, Comes::Fault},
    {SIGFPE, onEnding, SA_ONSTACK, AtRelease::PutBack, Comes::Fault},
    {SIGILL, onEnding, SA_ONSTACK, AtRelease::PutBack, Comes::Fault},
    {SIGTRAP, onEnding, SA_ONSTACK, AtRelease::PutBack, Comes::Fault},
    {SIGSYS, onEnding, SA_ONSTACK, AtRelease::PutBack, Comes::Fault},
};

// Calls `use` with each handled signal: the table's rows, then a row of an
// ending signal for each real-time one.
template <typename Use>
void forEachSignal(Use use) {
    for (const HandledSignal& s : kSignals) use(s);
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number)
        use(HandledSignal{number, onEnding, SA_RESTART, AtRelease::PutBack, Comes::Sent});
}

// The action each signal had at take(), and how it comes, by number.
struct sigaction gPrevious[NSIG];
bool gInstalled[NSIG];
Comes gComes[NSIG];

// A signal that ends the program by default: the terminal is put back, then
// the signal takes its former course. A fault comes again when the handler
// returns; any other signal is raised again, and arrives once the handler is
// done.
void onEnding(int number, siginfo_t* info, void*) {
    restoreTerminal();
    sigaction(number, &gPrevious[number], nullptr);
    const bool sent = info == nullptr || info->si_code <= 0 || info->si_code == SI_KERNEL;
    if (gComes[number] == Comes::Sent || sent) raise(number);
}

// The crash handlers' own stack, set only where none was set before.
alignas(16) char gCrashStack[1 << 16];
stack_t gPreviousStack;
bool gStackSet = false;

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
    gTerminal = terminalFd;
    os::openWake();
    gResizePending = 0;
    gContinued = 0;

    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
        stack_t own{};
        own.ss_sp = gCrashStack;
        own.ss_size = sizeof gCrashStack;
        gStackSet = sigaltstack(&own, &gPreviousStack) == 0;
    }

    forEachSignal([](const HandledSignal& s) {
        struct sigaction action {};
        action.sa_sigaction = s.handler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | s.flags;
        gComes[s.number] = s.comes;
        gInstalled[s.number] = sigaction(s.number, &action, &gPrevious[s.number]) == 0;
        // A program started with an ending signal ignored keeps it ignored:
        // it would not have ended the program. The stops are the dialogue's.
        if (gInstalled[s.number] && s.handler == onEnding && gPrevious[s.number].sa_handler == SIG_IGN) {
            sigaction(s.number, &gPrevious[s.number], nullptr);
            gInstalled[s.number] = false;
        }
    });
    gPreviousTerminate = std::set_terminate(onTerminate);
    static const bool registered = std::atexit(restoreAtExit) == 0;
    (void)registered;
    return true;
}

void release() {
    forEachSignal([](const HandledSignal& s) {
        if (gInstalled[s.number] && s.atRelease == AtRelease::PutBack) {
            sigaction(s.number, &gPrevious[s.number], nullptr);
            gInstalled[s.number] = false;
        }
    });
    std::set_terminate(gPreviousTerminate);
    if (gStackSet) sigaltstack(&gPreviousStack, nullptr);
    gStackSet = false;
    os::closeWake();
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
    gRawActive = 0;
    os::writeAll(gTerminal, kRestoreBytes, sizeof kRestoreBytes - 1);
    tcsetattr(gTerminal, TCSANOW, &gFoundModes);
}

bool takeResize() {
    if (!gResizePending) return false;
    gResizePending = 0;
    return true;
}

bool takeContinued() {
    if (!gContinued) return false;
    gContinued = 0;
    return true;
}

EndingSignalsHeld::EndingSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    forEachSignal([&held](const HandledSignal& s) {
        if (s.comes == Comes::Sent) sigaddset(&held, s.number);
    });
    sigprocmask(SIG_BLOCK, &held, &previous_);
}

EndingSignalsHeld::~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace console::signals

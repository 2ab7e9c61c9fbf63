#include "console/terminal_signals.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <unistd.h>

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
int gWakePipe[2] = {-1, -1};
volatile sig_atomic_t gBreakPending = 0;
volatile sig_atomic_t gResizePending = 0;
volatile sig_atomic_t gContinued = 0;

void wake() {
    const int saved = errno;
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = ::write(gWakePipe[1], &byte, 1);
    errno = saved;
}

void onBreak(int, siginfo_t*, void*) {
    gBreakPending = 1;
    wake();
}

void onResize(int, siginfo_t*, void*) {
    gResizePending = 1;
    wake();
}

void onContinue(int, siginfo_t*, void*) {
    gContinued = 1;
    wake();
}

// The window is closed: the program ends at once.
void onEnd(int, siginfo_t*, void*) {
    restoreTerminal();
    _exit(255);
}

void onCrash(int number, siginfo_t* info, void*);

// What happens to a signal's handler when the console lets the terminal go.
enum class AtRelease {
    PutBack,  // the handler found at take() returns
    Keep,     // stays: a hang-up passed on while the program is on its way
              // out must end it with 255 (the terminal already restored),
              // not by the signal
};

struct HandledSignal {
    int number;
    void (*handler)(int, siginfo_t*, void*);
    int flags;
    AtRelease atRelease;
    struct sigaction previous;
};

// Restarted calls for the notes, so that file reads elsewhere never see
// EINTR; a crash handler runs once and then gives the signal its former way.
HandledSignal gSignals[] = {
    {SIGINT, onBreak, SA_RESTART, AtRelease::PutBack, {}},
    {SIGWINCH, onResize, SA_RESTART, AtRelease::PutBack, {}},
    {SIGCONT, onContinue, SA_RESTART, AtRelease::PutBack, {}},
    {SIGTERM, onEnd, SA_RESTART, AtRelease::Keep, {}},
    {SIGHUP, onEnd, SA_RESTART, AtRelease::Keep, {}},
    {SIGSEGV, onCrash, 0, AtRelease::PutBack, {}},
    {SIGBUS, onCrash, 0, AtRelease::PutBack, {}},
    {SIGFPE, onCrash, 0, AtRelease::PutBack, {}},
    {SIGILL, onCrash, 0, AtRelease::PutBack, {}},
    {SIGABRT, onCrash, 0, AtRelease::PutBack, {}},
};

// A crash: the terminal is put back, then the signal takes its former course.
// A fault repeats when the handler returns; a sent signal is sent again.
void onCrash(int number, siginfo_t* info, void*) {
    restoreTerminal();
    for (HandledSignal& s : gSignals) {
        if (s.number == number) sigaction(number, &s.previous, nullptr);
    }
    if (info == nullptr || info->si_code <= 0) raise(number);
}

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
    if (pipe(gWakePipe) == 0) {
        for (int end : gWakePipe) {
            fcntl(end, F_SETFD, FD_CLOEXEC);
            fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
        }
    }
    gBreakPending = 0;
    gResizePending = 0;
    gContinued = 0;
    for (HandledSignal& s : gSignals) {
        struct sigaction action {};
        action.sa_sigaction = s.handler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | s.flags;
        sigaction(s.number, &action, &s.previous);
    }
    gPreviousTerminate = std::set_terminate(onTerminate);
    static const bool registered = std::atexit(restoreAtExit) == 0;
    (void)registered;
    return true;
}

void release() {
    for (HandledSignal& s : gSignals) {
        if (s.atRelease == AtRelease::PutBack) sigaction(s.number, &s.previous, nullptr);
    }
    std::set_terminate(gPreviousTerminate);
    for (int& end : gWakePipe) {
        if (end >= 0) ::close(end);
        end = -1;
    }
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

bool takeBreak() {
    if (!gBreakPending) return false;
    gBreakPending = 0;
    return true;
}

bool breakPending() { return gBreakPending != 0; }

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

int wakeDescriptor() { return gWakePipe[0]; }

void drainWake() {
    char drain[64];
    while (::read(gWakePipe[0], drain, sizeof drain) > 0) {
    }
}

EndingSignalsHeld::EndingSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGTERM);
    sigaddset(&held, SIGHUP);
    sigprocmask(SIG_BLOCK, &held, &previous_);
}

EndingSignalsHeld::~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace console::signals

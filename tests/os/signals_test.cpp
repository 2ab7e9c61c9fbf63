// The table of signals, row by row, each in a child process of its own: what
// a signal does in the command line and in the dialogue, what an ending
// signal undoes first, what a signal ignored at the start stays.
#include "os/signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "os/stop.h"
#include "support/temp_dir.h"

namespace {

using os::SignalMode;

// How a child ended: its exit status, or the signal that ended it.
struct Ending {
    bool bySignal;
    // A signal's number when `bySignal` is set, otherwise an exit status. Comparing both fields
    // matters, since the ranges overlap: on common Linux machines SIGUSR1 is 10, the same number
    // as kNoNote.
    int number;
    bool operator==(const Ending&) const = default;
};

// Lets a failed EXPECT_EQ print "signal 10" or "status 10" instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Ending& e) {
    return out << (e.bySignal ? "signal " : "status ") << e.number;
}

Ending exited(int status) { return Ending{false, status}; }
Ending killedBy(int signal) { return Ending{true, signal}; }

// Runs `step` in a child; its return is the child's exit status.
template <typename Step>
Ending inChild(Step step) {
    // Handlers, ignored signals and the note left behind belong to the whole process, so each case
    // gets a fresh copy of it and the test runner keeps its own signals unchanged.
    const pid_t child = fork();
    if (child == 0) _exit(step());
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? killedBy(WTERMSIG(status)) : exited(WEXITSTATUS(status));
}

// The note a signal left, as the child's status: 10 + the Stop's number.
int noteAsStatus() { return 10 + static_cast<int>(os::stopNoted()); }
// Relies on Stop::None being 0. Starting at 10 keeps a note apart from a plain 0 and from the
// small step numbers some children return.
constexpr int kNoNote = 10;
constexpr int kEndNote = 10 + static_cast<int>(os::Stop::End);
constexpr int kBreakNote = 10 + static_cast<int>(os::Stop::Break);

// Has to run before catchSignals, which must find the signal ignored. An ignored signal stays
// ignored across exec, so this is the state a program inherits when its parent ignored the signal.
void ignoreAtStart(int signal) { std::signal(signal, SIG_IGN); }

TEST(Signals, TheCommandLinesRows) {
    struct Case {
        const char* what;
        int signal;
        bool ignoredAtStart;
        Ending ending;
    };
    // A row with killedBy expects raise not to come back; a row with kNoNote expects it to come
    // back with nothing noted. SIGRTMIN is worked out at run time in glibc, so this table can be
    // const but not constexpr.
    const Case cases[] = {
        {"SIGINT stops the run", SIGINT, false, exited(kEndNote)},
        {"SIGTERM stops the run", SIGTERM, false, exited(kEndNote)},
        {"a hang-up stops the run", SIGHUP, false, exited(kEndNote)},
        {"a hang-up ignored at the start stays so", SIGHUP, true, exited(kNoNote)},
        {"SIGUSR1 ends the program as itself", SIGUSR1, false, killedBy(SIGUSR1)},
        {"SIGQUIT too", SIGQUIT, false, killedBy(SIGQUIT)},
        {"a real-time signal too", SIGRTMIN + 1, false, killedBy(SIGRTMIN + 1)},
        {"SIGPIPE too", SIGPIPE, false, killedBy(SIGPIPE)},
        {"SIGUSR1 ignored at the start stays so", SIGUSR1, true, exited(kNoNote)},
        {"the file size limit is a write's failure", SIGXFSZ, false, exited(kNoNote)},
        {"the window's size is none of its business", SIGWINCH, false, exited(kNoNote)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(inChild([&] {
                      if (c.ignoredAtStart) ignoreAtStart(c.signal);
                      if (!os::catchSignals(SignalMode::CommandLine)) return 99;
                      // raise returns only after a handler for the signal has run, so the note can
                      // be read on the next line without waiting.
                      raise(c.signal);
                      return noteAsStatus();
                  }),
                  c.ending)
            << c.what;
    }
}

// The console's hooks, each leaving its mark in the child's status.
volatile sig_atomic_t gMarks = 0;
// Each hook sets a bit of its own, so several can show in one status. The assignment is written
// out because C++20 deprecates compound assignment to a volatile.
void markLeaving() { gMarks = gMarks | 1; }
void markResized() { gMarks = gMarks | 2; }
void markContinued() { gMarks = gMarks | 4; }

os::ConsoleSignals markingConsole() {
    os::ConsoleSignals console;
    console.leaving = markLeaving;
    console.resized = markResized;
    console.continued = markContinued;
    // The exit status expected when a second ending signal cuts the program short; the rows below
    // compare it with 77.
    console.stoppedStatus = 77;
    return console;
}

TEST(Signals, TheDialoguesRows) {
    struct Case {
        const char* what;
        int first;
        int second;  // 0: none
        bool ignoredAtStart;
        Ending ending;  // status: the note * 8 + the marks
    };
    // SIGINT leaves a break here, not the end it means on the command line, and is taken even when
    // it was ignored at the start; SIGUSR1 ignored at the start stays ignored. The rows that end
    // in 77 or by a signal cannot show markLeaving's bit, because the child's memory goes with it.
    const Case cases[] = {
        {"SIGINT is the break", SIGINT, 0, false, exited(kBreakNote * 8)},
        {"SIGINT ignored at the start is still the dialogue's", SIGINT, 0, true, exited(kBreakNote * 8)},
        {"SIGTERM ends the window", SIGTERM, 0, false, exited(kEndNote * 8)},
        {"a second SIGTERM ends the program at once, the terminal put back", SIGTERM, SIGTERM, false, exited(77)},
        {"a hang-up after SIGTERM too", SIGTERM, SIGHUP, false, exited(77)},
        {"the window's size", SIGWINCH, 0, false, exited(kNoNote * 8 + 2)},
        {"back from a job stop", SIGCONT, 0, false, exited(kNoNote * 8 + 4)},
        {"the file size limit and a reader gone are writes' failures", SIGXFSZ, SIGPIPE, false, exited(kNoNote * 8)},
        {"SIGUSR1 puts the terminal back and ends the program as itself", SIGUSR1, 0, false, killedBy(SIGUSR1)},
        {"SIGUSR1 ignored at the start stays so", SIGUSR1, 0, true, exited(kNoNote * 8)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(inChild([&] {
                      if (c.ignoredAtStart) ignoreAtStart(c.first);
                      if (!os::catchSignals(SignalMode::Dialogue, markingConsole())) return 99;
                      raise(c.first);
                      if (c.second != 0) raise(c.second);
                      // The marks fill the low three bits and the note stands above them: a window
                      // change with no note gives 10 * 8 + 2 = 82. An exit status keeps eight
                      // bits, so the sum must stay below 256.
                      return noteAsStatus() * 8 + gMarks;
                  }),
                  c.ending)
            << c.what;
    }
    // An ending signal reaches the console's hook before it ends the program.
    int ends[2];
    // The pipe outlives the child, so the hook's byte can be read after the signal has ended the
    // process that wrote it.
    ASSERT_EQ(pipe(ends), 0);
    const Ending ending = inChild([&] {
        os::ConsoleSignals console;
        // The hook captures nothing and so writes to the fixed descriptor 3. It keeps to write and
        // _exit, which POSIX permits inside a signal handler.
        console.leaving = [] {
            if (write(3, "L", 1) != 1) _exit(98);
        };
        // Descriptor 3 has to lead to the pipe before the handlers are installed, as the hook may
        // run from then on.
        if (dup2(ends[1], 3) != 3 || !os::catchSignals(SignalMode::Dialogue, console)) return 99;
        raise(SIGALRM);
        return 0;
    });
    // With the child gone, this is the last writing end. Left open, it would make the read below
    // wait for ever if the hook had written nothing; closed, the read returns 0 and the check
    // fails.
    close(ends[1]);
    char mark = 0;
    EXPECT_EQ(read(ends[0], &mark, 1), 1);
    EXPECT_EQ(mark, 'L');
    close(ends[0]);
    EXPECT_EQ(ending, killedBy(SIGALRM));
}

TEST(Signals, OneModeAtATimeAndTheDialoguesRowsPutBackOnRelease) {
    EXPECT_EQ(inChild([] {
                  if (!os::catchSignals(SignalMode::Dialogue)) return 1;
                  // While one mode is in force, a second catchSignals must be refused. The
                  // statuses 1 to 4 tell which step went wrong; the expected end is by SIGUSR1,
                  // before the last return.
                  if (os::catchSignals(SignalMode::CommandLine)) return 2;
                  os::releaseSignals();
                  // SIGTERM keeps its handler: a hang-up passed on while the
                  // program is on its way out only leaves its note.
                  raise(SIGTERM);
                  if (os::stopNoted() != os::Stop::End) return 3;
                  // SIGUSR1 is back to its default, and ends the program.
                  raise(SIGUSR1);
                  return 4;
              }),
              killedBy(SIGUSR1));
}

TEST(Signals, AnEndingSignalUndoesWhatWasRegistered) {
    testing_support::TempDir dir;
    const std::string name = dir.file("out.kmz");
    for (const int signal : {SIGUSR1, SIGALRM, SIGQUIT}) {
        const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        // The child inherits this open file together with its position, so its nine bytes go in at
        // offset 8 and make 17. Cutting back to 8 leaves just the part that was there before.
        ASSERT_EQ(write(fd, "earlier-", 8), 8);
        EXPECT_EQ(inChild([&] {
                      if (!os::catchSignals(SignalMode::CommandLine)) return 99;
                      // Registered before the write, so a signal that comes in the middle of it
                      // would find the length to go back to.
                      os::cutBackOnEnding(fd, 8);
                      if (write(fd, "a cut zip", 9) != 9) return 98;
                      raise(signal);
                      return 0;
                  }),
                  killedBy(signal));
        struct stat st{};
        ASSERT_EQ(fstat(fd, &st), 0);
        EXPECT_EQ(st.st_size, 8) << "cut back to where the program's bytes began, signal " << signal;
        close(fd);
    }
    // Forgotten, nothing is cut.
    const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(inChild([&] {
                  if (!os::catchSignals(SignalMode::CommandLine)) return 99;
                  // Were the registration still in force, the signal would cut the file to 0; the
                  // 5 bytes found below show that forgetCutBack removed it.
                  os::cutBackOnEnding(fd, 0);
                  if (write(fd, "whole", 5) != 5) return 98;
                  os::forgetCutBack(fd);
                  raise(SIGUSR1);
                  return 0;
              }),
              killedBy(SIGUSR1));
    struct stat st{};
    ASSERT_EQ(fstat(fd, &st), 0);
    EXPECT_EQ(st.st_size, 5);
    close(fd);
}

TEST(Signals, SentSignalsHeldBackArriveWhenLetIn) {
    EXPECT_EQ(inChild([] {
                  if (!os::catchSignals(SignalMode::Dialogue, markingConsole())) return 99;
                  // Holds are counted: two calls here need two calls to letSentSignalsIn. After
                  // the first of those the note must still be None, and only the second lets
                  // SIGINT leave its Break.
                  os::holdSentSignals();
                  os::holdSentSignals();  // nested
                  raise(SIGINT);
                  if (os::stopNoted() != os::Stop::None) return 1;
                  os::letSentSignalsIn();
                  if (os::stopNoted() != os::Stop::None) return 2;
                  os::letSentSignalsIn();
                  return os::stopNoted() == os::Stop::Break ? 0 : 3;
              }),
              exited(0));
}

}  // namespace

// The terminal device on a real pseudo-terminal: each test runs its part in a
// child process whose controlling terminal is the pty, types at the master
// side, and reads back what the child drew and reported.
#include "console/posix/terminal_device.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <string>

#include "console/screen.h"
#include "console/utf8.h"
#include "os/stop.h"
#include "support/case_names.h"

namespace {

using console::InputEvent;
using console::TerminalDevice;

// What a child tells the test, a line at a time.
void say(int fd, const std::string& line) {
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t n = ::write(fd, text.data(), text.size());
}

std::string describe(const termios& t) {
    std::string text = std::to_string(t.c_iflag) + " " + std::to_string(t.c_oflag) + " " +
                       std::to_string(t.c_cflag) + " " + std::to_string(t.c_lflag);
    for (int i = 0; i < NCCS; ++i) text += " " + std::to_string(t.c_cc[i]);
    text += " " + std::to_string(cfgetispeed(&t)) + " " + std::to_string(cfgetospeed(&t));
    return text;
}

std::string describeTerminalModes() {
    termios t;
    std::memset(&t, 0, sizeof t);
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY);
    tcgetattr(fd, &t);
    ::close(fd);
    return describe(t);
}

std::string describeEvent(const InputEvent& e) {
    switch (e.kind) {
    case InputEvent::Kind::None:
        return "none";
    case InputEvent::Kind::Break:
        return "break";
    case InputEvent::Kind::Closed:
        return "closed";
    case InputEvent::Kind::Character:
        return "char " + std::to_string(static_cast<unsigned long>(e.character));
    }
    return "?";
}

class PtyChild {
public:
    using Body = std::function<void(int report)>;

    PtyChild(const Body& body, unsigned short rows = 25, unsigned short columns = 80) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) return;
        winsize size{};
        size.ws_row = rows;
        size.ws_col = columns;
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            ::close(pipeEnds[0]);
            body(pipeEnds[1]);
            _exit(0);
        }
        ::close(pipeEnds[1]);
        report_ = pipeEnds[0];
    }
    ~PtyChild() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
        if (report_ >= 0) ::close(report_);
    }

    bool started() const { return pid_ > 0 && master_ >= 0; }
    pid_t pid() const { return pid_; }
    int master() const { return master_; }
    const std::string& output() const { return output_; }
    const std::string& reported() const { return reported_; }

    // Closing the master side hangs the terminal up.
    void hangUp() {
        ::close(master_);
        master_ = -1;
    }

    void type(const std::string& bytes) {
        [[maybe_unused]] const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    }

    // Reads the terminal and the report until `done` holds (true) or some
    // seconds have gone by (false).
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd fds[2] = {{master_, POLLIN, 0}, {report_, POLLIN, 0}};
            if (poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 50))) < 0) return false;
            char bytes[4096];
            if (fds[0].revents & POLLIN) {
                const ssize_t n = ::read(master_, bytes, sizeof bytes);
                if (n > 0) output_.append(bytes, static_cast<std::size_t>(n));
            }
            if (fds[1].revents & POLLIN) {
                const ssize_t n = ::read(report_, bytes, sizeof bytes);
                if (n > 0) reported_.append(bytes, static_cast<std::size_t>(n));
            }
        }
        return true;
    }
    // Reads whatever comes for a while.
    void pumpFor(int ms) { pumpUntil([] { return false; }, ms); }
    bool waitForReport(const std::string& text, int timeoutMs = 5000) {
        return pumpUntil([&] { return reported_.find(text) != std::string::npos; }, timeoutMs);
    }
    bool waitForOutput(const std::string& text, int timeoutMs = 5000) {
        return pumpUntil([&] { return output_.find(text) != std::string::npos; }, timeoutMs);
    }
    // The child's exit status, or -1 when it did not end in time.
    int exitStatus(int timeoutMs = 5000) {
        int status = 0;
        const bool ended = pumpUntil(
            [&] {
                if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
                exited_ = true;
                return true;
            },
            timeoutMs);
        if (!ended) return -1;
        pumpFor(100);  // what is still on its way
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    }

private:
    pid_t pid_ = -1;
    int master_ = -1;
    int report_ = -1;
    bool exited_ = false;
    std::string output_;
    std::string reported_;
};

constexpr char kRestore[] = "\x1b[?1049l\x1b[23;2t\x1b[?25h";

// --- opening and closing -------------------------------------------------

TEST(TerminalDevice, OpenSetsRawModesAndCloseRestoresThemExactly) {
    PtyChild child([](int report) {
        const std::string before = describeTerminalModes();
        auto device = TerminalDevice::forControllingTerminal();
        if (!device) return say(report, "no terminal");
        device->open(U"/opt/bin/dotsmith");
        termios raw;
        const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY);
        tcgetattr(fd, &raw);
        ::close(fd);
        const bool isRaw = (raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN)) == 0 &&
                           (raw.c_iflag & (IXON | ICRNL)) == 0;
        say(report, isRaw ? "raw" : "not raw");
        device->close();
        say(report, describeTerminalModes() == before ? "same" : "changed");
    });
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.exitStatus(), 0);
    EXPECT_EQ(child.reported(), "raw\nsame\n");
    const std::string& out = child.output();
    EXPECT_NE(out.find("\x1b[22;2t\x1b[?1049h\x1b]2;/opt/bin/dotsmith\a"), std::string::npos);
    EXPECT_NE(out.find(kRestore), std::string::npos);
}

TEST(TerminalDevice, WithoutAControllingTerminalThereIsNoDevice) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setsid();  // a new session has no terminal
        _exit(TerminalDevice::forControllingTerminal() == nullptr ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(TerminalDevice, KnowsItsOwnTerminalAmongFileDescriptors) {
    PtyChild child([](int report) {
        auto device = TerminalDevice::forControllingTerminal();
        if (!device) return say(report, "no terminal");
        const int null = ::open("/dev/null", O_RDWR);
        say(report, std::string(device->isThisTerminal(0) ? "stdin yes" : "stdin no") +
                        (device->isThisTerminal(1) ? ", stdout yes" : ", stdout no") +
                        (device->isThisTerminal(report) ? ", pipe yes" : ", pipe no") +
                        (device->isThisTerminal(null) ? ", null yes" : ", null no"));
    });
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.exitStatus(), 0);
    EXPECT_EQ(child.reported(), "stdin yes, stdout yes, pipe no, null no\n");
}

// --- input ---------------------------------------------------------------

// The child opens the window, says "ready", then reports `count` events.
PtyChild::Body reportEvents(int count) {
    return [count](int report) {
        auto device = TerminalDevice::forControllingTerminal();
        if (!device) return say(report, "no terminal");
        device->open(U"test");
        say(report, "ready");
        for (int i = 0; i < count; ++i) say(report, describeEvent(device->next(console::ConsoleDevice::Wait::Block)));
        device->close();
    };
}

TEST(TerminalDevice, KeysArriveAsCharactersAndKeysWithoutCharactersVanish) {
    PtyChild child(reportEvents(5));
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitForReport("ready\n"));
    // up, down in application mode, page down, ж, DEL, Enter, F5
    child.type("\x1b[A\x1bOB\x1b[6~\xd0\xb6\x7f\r\x1b[15~");
    // A lone Esc: nothing follows it, and after the short wait for the rest
    // of a sequence it stands for itself, before the next key is typed.
    child.type("\x1b");
    ASSERT_TRUE(child.waitForReport("char 27\n"));
    child.type("z");
    EXPECT_EQ(child.exitStatus(), 0);
    EXPECT_EQ(child.reported(), "ready\nchar 1078\nchar 8\nchar 13\nchar 27\nchar 122\n");
}

// Bytes that are no UTF-8 (a name typed on a terminal in another encoding)
// arrive as their byte characters, which turn back into the very bytes.
TEST(TerminalDevice, BytesThatAreNoCharacterArriveAsThemselves) {
    PtyChild child(reportEvents(5));
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitForReport("ready\n"));
    child.type("l\xe9\xd0\xb6\xe2\x82" "a");
    EXPECT_EQ(child.exitStatus(), 0);
    EXPECT_EQ(child.reported(), "ready\nchar 108\nchar 56553\nchar 1078\nchar 56546\nchar 56450\n");
}

// Keys typed before the window opens were taken by the terminal's line mode,
// which made Enter a line feed: they wait, and arrive as typed.
TEST(TerminalDevice, KeysTypedBeforeTheWindowOpensArriveWithEnterAsLineFeed) {
    PtyChild child([](int report) {
        // In line mode the terminal is readable once a whole line is typed.
        const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY);
        say(report, "line mode");
        pollfd line{fd, POLLIN, 0};
        poll(&line, 1, 5000);
        ::close(fd);
        auto device = TerminalDevice::forControllingTerminal();
        if (!device) return say(report, "no terminal");
        device->open(U"test");
        for (int i = 0; i < 4; ++i) say(report, describeEvent(device->next(console::ConsoleDevice::Wait::Block)));
        device->close();
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitForReport("line mode\n"));
    child.type("ab\r2");
    EXPECT_EQ(child.exitStatus(), 0);
    EXPECT_EQ(child.reported(), "line mode\nchar 97\nchar 98\nchar 10\nchar 50\n");
}

// A terminal in a single-byte Cyrillic set (here named by a locale that
// need not be installed) gets the screen and the title in that set, and its
// keys are read in it.
TEST(TerminalDevice, ASingleByteCyrillicTerminalIsWrittenAndReadInItsSet) {
    PtyChild child([](int report) {
        setenv("LC_ALL", "bg_BG.CP1251", 1);
        auto device = TerminalDevice::forControllingTerminal();
        if (!device) return say(report, "no terminal");
        device->open(U"/opt/път/dotsmith");
        console::Screen screen;
        screen.write(U"Брой точки: 7");
        device->draw(screen, 0);
        say(report, "drawn");
        for (int i = 0; i < 3; ++i) say(report, describeEvent(device->next(console::ConsoleDevice::Wait::Block)));
        device->close();
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitForReport("drawn\n"));
    child.type("\xe6\x98" "a");
    EXPECT_EQ(child.exitStatus(), 0);
    EXPECT_EQ(child.reported(), "drawn\nchar 1078\nchar 56472\nchar 97\n");
    EXPECT_NE(child.output().find("\x1b]2;/opt/\xef\xfa\xf2/dotsmith\a"), std::string::npos);
    EXPECT_NE(child.output().find("\x1b[1;1H\xc1\xf0\xee\xe9 \xf2\xee\xf7\xea\xe8: 7\x1b[K"), std::string::npos);
}

// Ctrl+C typed is a break in its place among the keys (the character 3);
// SIGINT is a break from outside them.
TEST(TerminalDevice, CtrlCIsTheCharacterThreeAndSigintABreak) {
    PtyChild child(reportEvents(3));
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitForReport("ready\n"));
    child.type("\x03");
    ASSERT_TRUE(child.waitForReport("char 3\n"));
    kill(child.pid(), SIGINT);
    ASSERT_TRUE(child.pumpUntil([&] { return child.reported() == "ready\nchar 3\nbreak\n"; }));
    child.type("x");
    EXPECT_EQ(child.exitStatus(), 0);
    EXPECT_EQ(child.reported(), "ready\nchar 3\nbreak\nchar 120\n");
}

// Keys still in the terminal when SIGINT comes are dropped, and with them
// what the device has read of them; a key typed afterwards is read.
TEST(TerminalDevice, TheKeysWaitingAtABreakAreDropped) {
    PtyChild child([](int report) {
        auto device = TerminalDevice::forControllingTerminal();
        if (!device) return say(report, "no terminal");
        device->open(U"test");
        say(report, "ready");
        // Until the keys are there, unread, and then until the signal.
        int queued = 0;
        while (ioctl(device->inputDescriptor(), FIONREAD, &queued) == 0 && queued < 2) usleep(1000);
        say(report, "typed");
        while (os::stopNoted() == os::Stop::None) usleep(1000);
        say(report, describeEvent(device->next(console::ConsoleDevice::Wait::Poll)));
        device->dropWaitingKeys();
        say(report, "dropped");
        say(report, describeEvent(device->next(console::ConsoleDevice::Wait::Block)));
        device->close();
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitForReport("ready\n"));
    child.type("ab");
    ASSERT_TRUE(child.waitForReport("typed\n"));
    kill(child.pid(), SIGINT);
    ASSERT_TRUE(child.waitForReport("dropped\n"));
    child.type("q");
    EXPECT_EQ(child.exitStatus(), 0);
    EXPECT_EQ(child.reported(), "ready\ntyped\nbreak\ndropped\nchar 113\n");
}

TEST(TerminalDevice, AWaitThatFindsNothingReturnsAtOnce) {
    PtyChild child([](int report) {
        auto device = TerminalDevice::forControllingTerminal();
        if (!device) return say(report, "no terminal");
        device->open(U"test");
        say(report, describeEvent(device->next(console::ConsoleDevice::Wait::Poll)));
        device->close();
    });
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.exitStatus(), 0);
    EXPECT_EQ(child.reported(), "none\n");
}

// --- signals that end the program ------------------------------------------

// The child opens the window and waits; it does not end by itself.
void openAndWaitForever(int report) {
    say(report, describeTerminalModes());
    auto device = TerminalDevice::forControllingTerminal();
    if (!device) return say(report, "no terminal");
    device->open(U"test");
    say(report, "ready");
    for (;;) device->next(console::ConsoleDevice::Wait::Block);
}

// The modes the child reported first are the terminal's now, and the last
// bytes written put the screen, title and cursor back.
void expectTerminalRestored(PtyChild& child) {
    const std::string before = child.reported().substr(0, child.reported().find('\n'));
    termios after;
    std::memset(&after, 0, sizeof after);
    ASSERT_EQ(tcgetattr(child.master(), &after), 0);  // the pty's modes, seen from the master
    EXPECT_EQ(describe(after), before);
    const std::string& out = child.output();
    ASSERT_GE(out.size(), sizeof kRestore - 1);
    EXPECT_EQ(out.substr(out.size() - (sizeof kRestore - 1)), kRestore);
}

class EndingSignal : public testing::TestWithParam<int> {};

// A hang-up or SIGTERM closes the window: every wait answers Closed, and the
// run ends from there. A second one, while the first is being answered,
// ends the program at once with 255, the terminal restored.
TEST_P(EndingSignal, ClosesEveryWaitAndASecondEndsWith255) {
    PtyChild child([](int report) {
        say(report, describeTerminalModes());
        auto device = TerminalDevice::forControllingTerminal();
        if (!device) return say(report, "no terminal");
        device->open(U"test");
        say(report, "ready");
        say(report, describeEvent(device->next(console::ConsoleDevice::Wait::Block)));
        say(report, describeEvent(device->next(console::ConsoleDevice::Wait::Poll)));
        for (;;) device->next(console::ConsoleDevice::Wait::Block);
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitForReport("ready\n"));
    kill(child.pid(), GetParam());
    ASSERT_TRUE(child.waitForReport("ready\nclosed\nclosed\n"));
    kill(child.pid(), GetParam());
    EXPECT_EQ(child.exitStatus(), 255);
    expectTerminalRestored(child);
}

INSTANTIATE_TEST_SUITE_P(TermAndHangUp, EndingSignal, testing::Values(SIGTERM, SIGHUP));

// Every other signal whose default action ends the program restores the
// terminal, then ends the program as that signal does.
class OtherEndingSignal : public testing::TestWithParam<int> {};

TEST_P(OtherEndingSignal, RestoresTheTerminalAndEndsByTheSignal) {
    PtyChild child([](int report) {
        const rlimit noCore{0, 0};  // SIGQUIT would leave a core file
        setrlimit(RLIMIT_CORE, &noCore);
        openAndWaitForever(report);
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitForReport("ready\n"));
    const int signal = GetParam() == 0 ? SIGRTMIN + 2 : GetParam();
    kill(child.pid(), signal);
    EXPECT_EQ(child.exitStatus(), 1000 + signal);
    expectTerminalRestored(child);
}

INSTANTIATE_TEST_SUITE_P(Signals, OtherEndingSignal,
                         testing::Values(SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPROF, SIGXCPU, SIGSEGV,
                                         0 /* a real-time one */));

TEST(TerminalDevice, ASignalIgnoredAtTheStartStaysIgnored) {
    PtyChild child([](int report) {
        signal(SIGUSR1, SIG_IGN);
        auto device = TerminalDevice::forControllingTerminal();
        if (!device) return say(report, "no terminal");
        device->open(U"test");
        say(report, "ready");
        say(report, describeEvent(device->next(console::ConsoleDevice::Wait::Block)));
        device->close();
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitForReport("ready\n"));
    kill(child.pid(), SIGUSR1);
    child.pumpFor(200);
    child.type("z");
    EXPECT_EQ(child.exitStatus(), 0);
    EXPECT_EQ(child.reported(), "ready\nchar 122\n");
}

// Failures the program did not expect still leave the terminal as it was.
struct FailureCase {
    const char* name;
    void (*fail)();
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

// Deep enough to overflow any stack: each call keeps a page of its own and
// works on it after the call returns.
volatile int gNever = -1;
[[gnu::noinline]] int overflowTheStack(int depth) {
    volatile char page[4096];
    page[0] = static_cast<char>(depth);
    if (depth == gNever) return 0;
    return overflowTheStack(depth + 1) + page[0];
}

const FailureCase kFailureCases[] = {
    {"terminate", [] { std::terminate(); }},
    {"fault", [] { *static_cast<volatile int*>(nullptr) = 1; }},
    {"stack_overflow", [] { overflowTheStack(0); }},
    {"exit", [] { std::exit(3); }},
};

class UnexpectedEnd : public testing::TestWithParam<FailureCase> {};

TEST_P(UnexpectedEnd, RestoresTheTerminal) {
    const FailureCase failure = GetParam();
    PtyChild child([failure](int report) {
        say(report, describeTerminalModes());
        auto device = TerminalDevice::forControllingTerminal();
        if (!device) return say(report, "no terminal");
        device->open(U"test");
        say(report, "ready");
        failure.fail();
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitForReport("ready\n"));
    const int status = child.exitStatus();
    EXPECT_NE(status, 0);
    EXPECT_NE(status, -1);
    const std::string before = child.reported().substr(0, child.reported().find('\n'));
    termios after;
    std::memset(&after, 0, sizeof after);
    ASSERT_EQ(tcgetattr(child.master(), &after), 0);
    EXPECT_EQ(describe(after), before);
    EXPECT_NE(child.output().find(kRestore), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnexpectedEnd, testing::ValuesIn(kFailureCases),
                         testing_support::CaseNames());

TEST(TerminalDevice, AfterAStopTheRawModesAreSetAgain) {
    PtyChild child(reportEvents(1));
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitForReport("ready\n"));
    kill(child.pid(), SIGSTOP);
    // Meanwhile someone puts the terminal back into line mode.
    termios cooked;
    ASSERT_EQ(tcgetattr(child.master(), &cooked), 0);
    cooked.c_lflag |= ICANON | ECHO;
    cooked.c_iflag |= ICRNL;
    ASSERT_EQ(tcsetattr(child.master(), TCSANOW, &cooked), 0);
    kill(child.pid(), SIGCONT);
    child.pumpFor(200);
    child.type("\r");
    EXPECT_EQ(child.exitStatus(), 0);
    EXPECT_EQ(child.reported(), "ready\nchar 13\n");
}

// The terminal hung up (and its hang-up signal sent): the wait answers
// Closed, and the run then ends as it does when the window closes.
TEST(TerminalDevice, AHangUpClosesTheWindow) {
    PtyChild child(reportEvents(1));
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitForReport("ready\n"));
    child.hangUp();
    EXPECT_EQ(child.exitStatus(), 0);
    EXPECT_EQ(child.reported(), "ready\nclosed\n");
}

// --- drawing -------------------------------------------------------------

TEST(TerminalDevice, DrawsOnlyTheRowsThatChanged) {
    PtyChild child([](int report) {
        auto device = TerminalDevice::forControllingTerminal();
        if (!device) return say(report, "no terminal");
        device->open(U"test");
        console::Screen screen;
        screen.write(U"Hello\rжълт");
        device->draw(screen, 0);
        say(report, "first");
        [[maybe_unused]] const ssize_t n = ::write(1, "<mark>", 6);
        screen.moveCursor(1, 2);
        screen.write(U"Ж\a");
        device->draw(screen, screen.takeBells());
        device->close();
    });
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.exitStatus(), 0);
    const std::string& out = child.output();
    const std::size_t mark = out.find("<mark>");
    ASSERT_NE(mark, std::string::npos);
    const std::string first = out.substr(0, mark);
    const std::string second = out.substr(mark);
    EXPECT_NE(first.find("\x1b[1;1HHello\x1b[K"), std::string::npos);
    EXPECT_NE(first.find("\x1b[2;1H" "\xd0\xb6\xd1\x8a\xd0\xbb\xd1\x82" "\x1b[K"), std::string::npos);
    EXPECT_NE(first.find("\x1b[2;5H\x1b[?25h"), std::string::npos);  // the cursor after "жълт"
    EXPECT_EQ(first.find("\x1b[3;1H"), std::string::npos);  // blank rows are not drawn
    EXPECT_EQ(second.find("\x1b[1;1H"), std::string::npos);
    EXPECT_NE(second.find("\x1b[2;1H" "\xd0\x96\xd1\x8a\xd0\xbb\xd1\x82" "\x1b[K\a\x1b[2;2H"),
              std::string::npos);
}

TEST(TerminalDevice, ASmallTerminalShowsWhatFitsAndIsRepaintedWhenResized) {
    PtyChild child(
        [](int report) {
            auto device = TerminalDevice::forControllingTerminal();
            if (!device) return say(report, "no terminal");
            device->open(U"test");
            console::Screen screen;
            // Full rows a, b, c, ...; the last one a column short, not to scroll.
            for (int row = 1; row <= console::kRows; ++row) {
                screen.moveCursor(1, row);
                screen.write(std::u32string(console::kColumns - (row == console::kRows),
                                            U'a' + (row - 1) % 26));
            }
            screen.moveCursor(70, 20);
            device->draw(screen, 0);
            say(report, "drawn");
            say(report, describeEvent(device->next(console::ConsoleDevice::Wait::Block)));
            device->close();
        },
        10, 40);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitForReport("drawn\n"));
    child.pumpFor(100);
    const std::string small = child.output();
    EXPECT_NE(small.find("\x1b[10;1H" + std::string(40, 'j')), std::string::npos);
    EXPECT_EQ(small.find(std::string(41, 'j')), std::string::npos);
    EXPECT_EQ(small.find("\x1b[11;"), std::string::npos);
    EXPECT_EQ(small.find("\x1b[K"), std::string::npos);  // full rows: nothing to erase
    EXPECT_NE(small.find("\x1b[10;40H\x1b[?25h"), std::string::npos);  // cursor kept inside

    winsize size{};
    size.ws_row = 30;
    size.ws_col = 100;
    ASSERT_EQ(ioctl(child.master(), TIOCSWINSZ, &size), 0);
    ASSERT_TRUE(child.waitForOutput("\x1b[25;1H" + std::string(79, 'y') + "\x1b[K"));
    EXPECT_NE(child.output().find("\x1b[24;1H" + std::string(80, 'x') + "\x1b[K"), std::string::npos);
    EXPECT_TRUE(child.waitForOutput("\x1b[20;70H\x1b[?25h"));
    child.type("q");
    EXPECT_EQ(child.exitStatus(), 0);
    EXPECT_EQ(child.reported(), "drawn\nchar 113\n");
}

struct ReportCase {
    const char* what;
    std::string dismiss;
    std::string typedBefore;  // keys already typed when the report comes
    bool oneKeyTaken;         // the first of them taken before the report
};

void PrintTo(const ReportCase& c, std::ostream* out) { *out << c.what; }

const ReportCase kReportCases[] = {
    {"Enter", "\r", "", false},
    {"Space", " ", "", false},
    {"Esc", "\x1b", "", false},
    // Keys pressed while the program was busy (a slow list, say) answer
    // nothing: the report waits for a key pressed while it is shown.
    {"Enter typed before, still with the terminal", "\r", "\r", false},
    {"Enter typed before, read with an earlier key", "\r", "a\r", true},
};

class Report : public testing::TestWithParam<ReportCase> {};

TEST_P(Report, WaitsForEnterSpaceOrEscAndLeavesTheScreenAsBefore) {
    const ReportCase& c = GetParam();
    PtyChild child([&c](int report) {
        auto device = TerminalDevice::forControllingTerminal();
        if (!device) return say(report, "no terminal");
        device->open(U"test");
        console::Screen screen;
        screen.moveCursor(1, 12);
        screen.write(U"under the box");
        device->draw(screen, 0);
        say(report, "ready");
        if (!c.typedBefore.empty()) {
            pollfd typed{STDIN_FILENO, POLLIN, 0};
            if (poll(&typed, 1, 5000) != 1) return say(report, "nothing typed");
            if (c.oneKeyTaken) say(report, describeEvent(device->next(console::ConsoleDevice::Wait::Block)));
        }
        device->showReport(U"Runtime error 106 at 0001:0010.");
        say(report, "dismissed");
        device->close();
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitForReport("ready\n"));
    child.type(c.typedBefore);
    ASSERT_TRUE(child.waitForOutput("[  OK  ]"));
    EXPECT_NE(child.output().find("Runtime error 106 at 0001:0010."), std::string::npos);
    child.type("x\x1b[B");  // neither a letter nor an arrow dismisses it
    child.pumpFor(150);
    const std::string before = c.oneKeyTaken ? "ready\nchar 97\n" : "ready\n";
    EXPECT_EQ(child.reported(), before);
    const std::size_t boxEnd = child.output().size();
    child.type(c.dismiss);
    EXPECT_EQ(child.exitStatus(), 0);
    EXPECT_EQ(child.reported(), before + "dismissed\n");
    // Afterwards the row under the box is drawn again.
    EXPECT_NE(child.output().find("\x1b[12;1Hunder the box\x1b[K", boxEnd), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, Report, testing::ValuesIn(kReportCases),
                         testing_support::CaseNames());

}  // namespace

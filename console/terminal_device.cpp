// The console window on the controlling terminal.
//
// The sequences sent to the terminal, and nothing else:
//   ESC [ ? 1049 h / l    alternate screen on / off (saves and restores the main one)
//   ESC [ r ; c H         cursor to row r, column c
//   ESC [ K               erase from the cursor to the end of the line
//   ESC [ ? 25 l / h      cursor hidden while drawing / shown again
//   ESC ] 2 ; text BEL    window title
//   ESC [ 22 ; 2 t        save the title (at open)
//   ESC [ 23 ; 2 t        restore the saved title (at close)
//   BEL                   bell
//   ESC [ 31 m            the report's stop sign: red
//   ESC [ 97 ; 41 m       the stop sign's cross: white on red
//   ESC [ 7 m             the report's OK button: reverse video
//   ESC [ m               back to plain characters
//
// Input is raw: no echo, no line editing, no signal keys, no flow control and
// no CR to LF translation, so every key arrives as the bytes it sends.

#include "console/terminal_device.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <exception>
#include <vector>

#include "console/utf8.h"

namespace console {

namespace {

constexpr char kEsc = '\x1b';
constexpr char32_t kBlank = U' ';

// After an ESC, the rest of a key's sequence comes in the same burst; a wait
// this long without more bytes means the Esc key itself.
constexpr int kSequenceWaitMs = 40;
// A screen full of bells would only make noise for a long time.
constexpr int kMostBellsPerDraw = 8;

// ---------------------------------------------------------------------------
// What the signal handlers need, kept where they can reach it. Everything they
// touch is prepared beforehand; they make only async-signal-safe calls.

int gTerminal = -1;
struct termios gSavedModes;
struct termios gRawModes;
volatile sig_atomic_t gRawActive = 0;
// Main screen back, the saved title back, cursor shown.
constexpr char kRestoreBytes[] = "\x1b[?1049l\x1b[23;2t\x1b[?25h";
int gWakePipe[2] = {-1, -1};
volatile sig_atomic_t gBreakPending = 0;
volatile sig_atomic_t gResizePending = 0;
volatile sig_atomic_t gContinued = 0;

void writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Puts the terminal back as it was found. Safe inside a signal handler.
void restoreTerminal() {
    if (!gRawActive) return;
    gRawActive = 0;
    writeAll(gTerminal, kRestoreBytes, sizeof kRestoreBytes - 1);
    tcsetattr(gTerminal, TCSANOW, &gSavedModes);
}

void wake() {
    const int saved = errno;
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = ::write(gWakePipe[1], &byte, 1);
    errno = saved;
}

void onBreakSignal(int) {
    gBreakPending = 1;
    wake();
}

void onResize(int) {
    gResizePending = 1;
    wake();
}

void onContinue(int) {
    gContinued = 1;
    wake();
}

// SIGTERM and SIGHUP close the window: the program ends at once.
void onEndSignal(int) {
    restoreTerminal();
    _exit(255);
}

struct InstalledSignal {
    int number;
    struct sigaction previous;
};
InstalledSignal gCrashSignals[] = {
    {SIGSEGV, {}}, {SIGBUS, {}}, {SIGFPE, {}}, {SIGILL, {}}, {SIGABRT, {}},
};
InstalledSignal gOtherSignals[] = {
    {SIGINT, {}}, {SIGWINCH, {}}, {SIGCONT, {}}, {SIGTERM, {}}, {SIGHUP, {}},
};

// A crash: the terminal is put back, then the signal takes its former course.
// A fault repeats when the handler returns; a sent signal is sent again.
void onCrash(int number, siginfo_t* info, void*) {
    restoreTerminal();
    for (InstalledSignal& s : gCrashSignals) {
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

void install(InstalledSignal& s, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Restarted calls, so that file reads elsewhere never see EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(s.number, &action, &s.previous);
}

void installCrash(InstalledSignal& s) {
    struct sigaction action {};
    action.sa_sigaction = onCrash;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    sigaction(s.number, &action, &s.previous);
}

// Holds back the signals that end the program while the terminal changes
// hands, so that their handler finds it either all set or all restored.
class EndingSignalsHeld {
public:
    EndingSignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGTERM);
        sigaddset(&held, SIGHUP);
        sigprocmask(SIG_BLOCK, &held, &previous_);
    }
    ~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t previous_;
};

long long nowMs() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// ---------------------------------------------------------------------------
// Output helpers.

void appendNumber(std::string& out, int value) { out += std::to_string(value); }

void appendPosition(std::string& out, int row, int column) {
    out += kEsc;
    out += '[';
    appendNumber(out, row);
    out += ';';
    appendNumber(out, column);
    out += 'H';
}

// A control or C1 character would act on the terminal instead of showing.
char32_t displayable(char32_t c) {
    if (c < 32 || c == 127 || (c >= 0x80 && c < 0xA0)) return kReplacement;
    return c;
}

// Characters that a terminal may not show in exactly one column: combining
// marks, and the scripts past Cyrillic, where wide characters live. After one
// of them the cursor is placed again, so the row keeps its columns.
bool mayNotTakeOneColumn(char32_t c) {
    return (c >= 0x300 && c <= 0x36F) || (c >= 0x483 && c <= 0x489) || c >= 0x590;
}

void appendTitle(std::string& out, std::u32string_view title) {
    out += "\x1b]2;";
    for (char32_t c : title) {
        if (displayable(c) != kReplacement) appendUtf8(out, c);
    }
    out += '\a';
}

// ---------------------------------------------------------------------------
// The report box: cells with a look each, drawn over the screen.

enum class Look : unsigned char { Plain, Sign, Cross, Button };

struct BoxCell {
    char32_t c = kBlank;
    Look look = Look::Plain;
};

const char* lookSequence(Look look) {
    switch (look) {
    case Look::Plain:
        return "\x1b[m";
    case Look::Sign:
        return "\x1b[31m";
    case Look::Cross:
        return "\x1b[97;41m";
    case Look::Button:
        return "\x1b[7m";
    }
    return "\x1b[m";
}

// The stop sign: a red octagon with a white cross, three rows of five cells.
constexpr std::u32string_view kSign[3] = {U"▄███▄", U"██X██", U"▀███▀"};
constexpr int kSignWidth = 5;
constexpr std::u32string_view kButton = U"[  OK  ]";
// Inside the frame: 2 blanks, the sign, 3 blanks, the text, 2 blanks.
constexpr int kTextLeft = 2 + kSignWidth + 3;
constexpr int kLongestTextLine = kColumns - 2 - kTextLeft - 2;

std::vector<std::u32string> wrapReport(std::u32string_view text) {
    std::vector<std::u32string> lines(1);
    for (char32_t c : text) {
        if (c == U'\n' || c == U'\r') {
            lines.emplace_back();
            continue;
        }
        if (static_cast<int>(lines.back().size()) == kLongestTextLine) lines.emplace_back();
        lines.back().push_back(displayable(c));
    }
    while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
    return lines;
}

std::vector<std::vector<BoxCell>> buildReportBox(std::u32string_view text) {
    const std::vector<std::u32string> lines = wrapReport(text);
    std::size_t longest = 0;
    for (const auto& line : lines) longest = std::max(longest, line.size());
    const int inner = std::max<int>(kTextLeft + static_cast<int>(longest) + 2,
                                    static_cast<int>(kButton.size()) + 4);
    const int bodyRows = std::max<int>(3, static_cast<int>(lines.size()));
    // Frame, blank, body, blank, button, blank, frame.
    const int height = bodyRows + 6;
    const int width = inner + 2;

    std::vector<std::vector<BoxCell>> box(height, std::vector<BoxCell>(width));
    for (int x = 1; x < width - 1; ++x) {
        box[0][x].c = U'─';
        box[height - 1][x].c = U'─';
    }
    for (int y = 1; y < height - 1; ++y) {
        box[y][0].c = U'│';
        box[y][width - 1].c = U'│';
    }
    box[0][0].c = U'┌';
    box[0][width - 1].c = U'┐';
    box[height - 1][0].c = U'└';
    box[height - 1][width - 1].c = U'┘';

    const int bodyTop = 2;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < kSignWidth; ++x) {
            BoxCell& cell = box[bodyTop + y][1 + 2 + x];
            cell.c = kSign[y][x];
            cell.look = kSign[y][x] == U'X' ? Look::Cross : Look::Sign;
        }
    }
    const int textTop = bodyTop + (bodyRows - static_cast<int>(lines.size())) / 2;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (std::size_t x = 0; x < lines[i].size(); ++x) {
            box[textTop + i][1 + kTextLeft + x].c = lines[i][x];
        }
    }
    const int buttonRow = bodyTop + bodyRows + 1;
    const int buttonLeft = 1 + (inner - static_cast<int>(kButton.size())) / 2;
    for (std::size_t x = 0; x < kButton.size(); ++x) {
        box[buttonRow][buttonLeft + x] = {kButton[x], Look::Button};
    }
    return box;
}

}  // namespace

// ---------------------------------------------------------------------------

TerminalKey decodeTerminalKey(std::string_view bytes, bool waitedEnough) {
    using Kind = TerminalKey::Kind;
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char first = byteAt(0);

    if (first == 3) return {Kind::Break, 0, 1};
    if (first == 127 || first == 8) return {Kind::Character, 8, 1};  // Backspace
    if (first == 0x1b) {
        if (bytes.size() == 1) {
            return waitedEnough ? TerminalKey{Kind::Character, 27, 1}
                                : TerminalKey{Kind::Unfinished, 0, 0};
        }
        const unsigned char second = byteAt(1);
        if (second == '[') {
            // CSI: parameter and intermediate bytes, then one final byte.
            // The Linux console's F1..F5 are ESC [ [ and one letter.
            if (bytes.size() >= 3 && byteAt(2) == '[') {
                if (bytes.size() >= 4) return {Kind::Swallowed, 0, 4};
                return waitedEnough ? TerminalKey{Kind::Swallowed, 0, 3}
                                    : TerminalKey{Kind::Unfinished, 0, 0};
            }
            std::size_t i = 2;
            while (i < bytes.size() && byteAt(i) >= 0x20 && byteAt(i) <= 0x3f) ++i;
            if (i == bytes.size()) {
                return waitedEnough ? TerminalKey{Kind::Swallowed, 0, i}
                                    : TerminalKey{Kind::Unfinished, 0, 0};
            }
            if (byteAt(i) >= 0x40 && byteAt(i) <= 0x7e) return {Kind::Swallowed, 0, i + 1};
            return {Kind::Swallowed, 0, i};  // broken off: the odd byte stands alone
        }
        if (second == 'O') {
            // SS3: one more byte names the key (F1..F4, keypad, arrows).
            if (bytes.size() >= 3) return {Kind::Swallowed, 0, 3};
            return waitedEnough ? TerminalKey{Kind::Character, 27, 1}
                                : TerminalKey{Kind::Unfinished, 0, 0};
        }
        // Esc followed by anything else: the Esc key, then that key (as Alt
        // with a key sends it).
        return {Kind::Character, 27, 1};
    }

    const Utf8Step step = decodeUtf8Step(bytes);
    if (step.length > 0) return {Kind::Character, step.character, step.length};
    return waitedEnough ? TerminalKey{Kind::Character, kReplacement, bytes.size()}
                        : TerminalKey{Kind::Unfinished, 0, 0};
}

// ---------------------------------------------------------------------------

std::unique_ptr<TerminalDevice> TerminalDevice::forControllingTerminal() {
    if (gTerminal >= 0) return nullptr;
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct termios modes;
    if (!isatty(fd) || tcgetattr(fd, &modes) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<TerminalDevice>(new TerminalDevice(fd));
}

TerminalDevice::TerminalDevice(int fd) : fd_(fd), shown_(kColumns * kRows, kBlank) {
    gTerminal = fd;
    if (pipe(gWakePipe) == 0) {
        for (int end : gWakePipe) {
            fcntl(end, F_SETFD, FD_CLOEXEC);
            fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
        }
    }
    gBreakPending = 0;
    gResizePending = 0;
    gContinued = 0;
    install(gOtherSignals[0], onBreakSignal);
    install(gOtherSignals[1], onResize);
    install(gOtherSignals[2], onContinue);
    install(gOtherSignals[3], onEndSignal);
    install(gOtherSignals[4], onEndSignal);
    for (InstalledSignal& s : gCrashSignals) installCrash(s);
    gPreviousTerminate = std::set_terminate(onTerminate);
    static const bool registered = std::atexit(restoreAtExit) == 0;
    (void)registered;
}

TerminalDevice::~TerminalDevice() {
    close();
    // SIGTERM and SIGHUP keep their handler, which finds the terminal already
    // restored and only ends the program with 255: a hang-up passed on while
    // the program is on its way out must not end it by the signal instead.
    for (InstalledSignal& s : gOtherSignals) {
        if (s.number != SIGTERM && s.number != SIGHUP) sigaction(s.number, &s.previous, nullptr);
    }
    for (InstalledSignal& s : gCrashSignals) sigaction(s.number, &s.previous, nullptr);
    std::set_terminate(gPreviousTerminate);
    for (int& end : gWakePipe) {
        if (end >= 0) ::close(end);
        end = -1;
    }
    ::close(fd_);
    gTerminal = -1;
}

void TerminalDevice::open(std::u32string_view title) {
    if (open_) return;
    if (tcgetattr(fd_, &gSavedModes) != 0) {
        gone_ = true;
        return;
    }
    gRawModes = gSavedModes;
    gRawModes.c_iflag &= ~(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
    gRawModes.c_lflag &= ~(ECHO | ICANON | ISIG | IEXTEN);
    gRawModes.c_cc[VMIN] = 1;
    gRawModes.c_cc[VTIME] = 0;

    {
        const EndingSignalsHeld held;
        std::string out = "\x1b[22;2t\x1b[?1049h";
        appendTitle(out, title);
        put(out);
        tcsetattr(fd_, TCSANOW, &gRawModes);
        // From here a signal or a crash puts the terminal back.
        gRawActive = 1;
        open_ = true;
    }
    querySize();
    // The alternate screen starts blank; the cursor is wherever it was.
    shown_.assign(kColumns * kRows, kBlank);
    cursorPlaced_ = false;
}

void TerminalDevice::close() {
    if (!open_) return;
    const EndingSignalsHeld held;
    open_ = false;
    restoreTerminal();
}

void TerminalDevice::setTitle(std::u32string_view title) {
    if (!open_) return;
    std::string out;
    appendTitle(out, title);
    put(out);
}

void TerminalDevice::draw(Screen& screen, int bells) {
    if (!open_) return;
    takeSignals();
    const unsigned changed = screen.takeChangedRows();
    std::string out;
    for (int row = 1; row <= kRows; ++row) {
        if ((changed & (1u << (row - 1))) == 0) continue;
        const std::u32string_view text = screen.rowText(row);
        const std::size_t at = static_cast<std::size_t>(row - 1) * kColumns;
        if (std::u32string_view(shown_).substr(at, kColumns) == text) continue;
        std::copy(text.begin(), text.end(), shown_.begin() + at);
        if (row <= rows_) appendRow(out, row);
    }
    out.append(static_cast<std::size_t>(std::clamp(bells, 0, kMostBellsPerDraw)), '\a');
    const bool cursorMoved =
        !cursorPlaced_ || screen.column() != cursorColumn_ || screen.row() != cursorRow_;
    if (out.empty() && !cursorMoved) return;
    cursorColumn_ = screen.column();
    cursorRow_ = screen.row();
    cursorPlaced_ = true;
    out.insert(0, "\x1b[?25l");
    appendCursor(out);
    put(out);
}

InputEvent TerminalDevice::next(bool wait) {
    for (;;) {
        takeSignals();
        if (gBreakPending) {
            gBreakPending = 0;
            return {InputEvent::Kind::Break, 0};
        }
        InputEvent event;
        if (decodeAvailable(event)) return event;
        if (gone_) return {InputEvent::Kind::Closed, 0};

        // Nothing complete: either no bytes, or the start of a sequence
        // whose rest may still come within the short wait.
        int timeout = wait ? -1 : 0;
        if (!input_.empty()) {
            const long long left = partialSince_ + kSequenceWaitMs - nowMs();
            timeout = wait ? static_cast<int>(std::max(left, 0LL)) : 0;
        }
        const std::size_t before = input_.size();
        waitForInput(timeout);
        if (!wait && input_.size() == before && !gBreakPending && !gone_) {
            // Nothing new. An unfinished start may have waited enough by now.
            if (!input_.empty() && nowMs() - partialSince_ >= kSequenceWaitMs) continue;
            return {InputEvent::Kind::None, 0};
        }
    }
}

// Takes complete keys from the front of the bytes read so far until one is a
// character or a break; swallowed keys go without trace.
bool TerminalDevice::decodeAvailable(InputEvent& event) {
    while (!input_.empty()) {
        const bool waitedEnough =
            partialSince_ >= 0 && nowMs() - partialSince_ >= kSequenceWaitMs;
        const TerminalKey key = decodeTerminalKey(input_, waitedEnough);
        if (key.kind == TerminalKey::Kind::Unfinished) {
            if (partialSince_ < 0) partialSince_ = nowMs();
            return false;
        }
        input_.erase(0, key.length);
        partialSince_ = -1;
        if (key.kind == TerminalKey::Kind::Character) {
            event = {InputEvent::Kind::Character, key.character};
            return true;
        }
        if (key.kind == TerminalKey::Kind::Break) {
            event = {InputEvent::Kind::Break, 0};
            return true;
        }
    }
    return false;
}

void TerminalDevice::waitForInput(int timeoutMs) {
    struct pollfd fds[2] = {{fd_, POLLIN, 0}, {gWakePipe[0], POLLIN, 0}};
    const int ready = poll(fds, gWakePipe[0] >= 0 ? 2 : 1, timeoutMs);
    if (ready < 0) {
        if (errno != EINTR) gone_ = true;
        return;
    }
    if (ready == 0) return;
    if (fds[1].revents != 0) {
        char drain[64];
        while (::read(gWakePipe[0], drain, sizeof drain) > 0) {
        }
    }
    if (fds[0].revents & POLLNVAL) {
        gone_ = true;
    } else if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        char bytes[4096];
        const ssize_t n = ::read(fd_, bytes, sizeof bytes);
        if (n > 0) {
            input_.append(bytes, static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            gone_ = true;  // hung up
        }
    }
}

void TerminalDevice::takeSignals() {
    if (gResizePending) {
        gResizePending = 0;
        if (open_) {
            querySize();
            repaint();
        }
    }
    if (gContinued) {
        // Back from a stop: whoever had the terminal meanwhile may have set
        // its modes and screen.
        gContinued = 0;
        if (open_) {
            tcsetattr(fd_, TCSANOW, &gRawModes);
            repaint();
        }
    }
}

void TerminalDevice::querySize() {
    struct winsize size {};
    if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        rows_ = size.ws_row;
        columns_ = size.ws_col;
    } else {
        rows_ = kRows;
        columns_ = kColumns;
    }
}

// Everything shown again, from the cells last drawn.
void TerminalDevice::repaint() {
    ++repaints_;
    std::string out = "\x1b[?25l";
    for (int row = 1; row <= std::min(rows_, kRows); ++row) appendRow(out, row);
    appendCursor(out);
    put(out);
}

void TerminalDevice::appendRow(std::string& out, int row) const {
    const int visible = std::min(columns_, kColumns);
    const std::u32string_view text =
        std::u32string_view(shown_).substr(static_cast<std::size_t>(row - 1) * kColumns, kColumns);
    int length = visible;
    while (length > 0 && text[length - 1] == kBlank) --length;

    appendPosition(out, row, 1);
    for (int column = 1; column <= length; ++column) {
        char32_t c = displayable(text[column - 1]);
        // A wide character in the last column would wrap the terminal's line.
        if (column == columns_ && mayNotTakeOneColumn(c)) c = U'?';
        appendUtf8(out, c);
        if (mayNotTakeOneColumn(c) && column < length) appendPosition(out, row, column + 1);
    }
    // Writing the last column leaves the cursor on it, where ESC [ K would
    // erase that very cell: only a shorter row is erased to its end.
    if (length < columns_) out += "\x1b[K";
}

void TerminalDevice::appendCursor(std::string& out) const {
    appendPosition(out, std::min(cursorRow_, rows_), std::min(cursorColumn_, columns_));
    out += "\x1b[?25h";
}

void TerminalDevice::appendReportBox(std::string& out, std::u32string_view text) const {
    const auto box = buildReportBox(text);
    const int height = static_cast<int>(box.size());
    const int width = static_cast<int>(box[0].size());
    // Centred on what the terminal shows of the 80x25 screen.
    const int shownRows = std::min(rows_, kRows);
    const int shownColumns = std::min(columns_, kColumns);
    const int top = 1 + std::max(0, (shownRows - height) / 2);
    const int left = 1 + std::max(0, (shownColumns - width) / 2);

    out += "\x1b[?25l";
    for (int y = 0; y < height && top + y <= rows_; ++y) {
        appendPosition(out, top + y, left);
        Look look = Look::Plain;
        for (int x = 0; x < width && left + x <= columns_; ++x) {
            const BoxCell& cell = box[y][x];
            if (cell.look != look) {
                out += lookSequence(cell.look);
                look = cell.look;
            }
            appendUtf8(out, cell.c);
        }
        if (look != Look::Plain) out += lookSequence(Look::Plain);
    }
}

void TerminalDevice::showReport(std::u32string_view text) {
    if (!open_) return;
    // The report answers only keys pressed while it is shown.
    tcflush(fd_, TCIFLUSH);
    input_.clear();
    partialSince_ = -1;

    unsigned long long boxDrawnAt = repaints_ + 1;
    for (;;) {
        if (boxDrawnAt != repaints_) {  // first time, or the screen was repainted
            std::string out;
            appendReportBox(out, text);
            put(out);
            boxDrawnAt = repaints_;
        }
        const InputEvent event = next(true);
        if (event.kind == InputEvent::Kind::Closed) break;
        if (event.kind == InputEvent::Kind::Character &&
            (event.character == 13 || event.character == 32 || event.character == 27)) {
            break;
        }
    }
    repaint();
}

namespace {

// The device number of the controlling terminal, 0 when there is none. The
// fields after the command name (which may hold blanks and parentheses, so
// it is passed by its last ")") are: state, parent, group, session, terminal.
dev_t controllingTerminalDevice() {
    char text[1024];
    const int fd = ::open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return 0;
    text[n] = '\0';
    const char* afterName = std::strrchr(text, ')');
    char state = 0;
    int parent = 0, group = 0, session = 0;
    unsigned long long terminal = 0;
    if (afterName == nullptr ||
        std::sscanf(afterName + 1, " %c %d %d %d %llu", &state, &parent, &group, &session, &terminal) != 5)
        return 0;
    return static_cast<dev_t>(terminal);
}

}  // namespace

bool TerminalDevice::isThisTerminal(int fd) const {
    if (!isatty(fd)) return false;
    struct stat theirs, ours;
    if (fstat(fd, &theirs) == 0 && fstat(fd_, &ours) == 0 && S_ISCHR(theirs.st_mode) &&
        S_ISCHR(ours.st_mode) && theirs.st_rdev == ours.st_rdev) {
        return true;
    }
    // /dev/tty is a device of its own that stands for the controlling
    // terminal; the kernel gives that terminal's real device number as the
    // seventh field of /proc/self/stat.
    return S_ISCHR(theirs.st_mode) && theirs.st_rdev == controllingTerminalDevice();
}

void TerminalDevice::put(const std::string& bytes) {
    if (gone_) return;
    const char* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            gone_ = true;  // the terminal is no more; the next wait says so
            return;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

}  // namespace console

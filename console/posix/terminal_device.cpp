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

#include "console/posix/terminal_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/report_box.h"
#include "console/terminal_keys.h"
#include "console/posix/terminal_signals.h"
#include "console/utf8.h"
#include "os/posix/poll_with_wake.h"
#include "os/stop.h"
#include "os/write_all.h"

namespace console {

namespace {

constexpr char kEsc = '\x1b';
constexpr char32_t kBlank = U' ';

// After an ESC, the rest of a key's sequence comes in the same burst; a wait
// this long without more bytes means the Esc key itself.
constexpr int kSequenceWaitMs = 40;
// A screen full of bells would only make noise for a long time.
constexpr int kMostBellsPerDraw = 8;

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

// Characters that a terminal may not show in exactly one column: combining
// marks, and the scripts past Cyrillic, where wide characters live. After one
// of them the cursor is placed again, so the row keeps its columns.
bool mayNotTakeOneColumn(char32_t c) {
    return (c >= 0x300 && c <= 0x36F) || (c >= 0x483 && c <= 0x489) || c >= 0x590;
}

void appendTitle(std::string& out, std::u32string_view title, const Charset& charset) {
    out += "\x1b]2;";
    for (char32_t c : title) {
        if (displayable(c) != kReplacement) charset.append(out, c);
    }
    out += '\a';
}

}  // namespace

// ---------------------------------------------------------------------------

std::unique_ptr<TerminalDevice> TerminalDevice::forControllingTerminal() {
    return forControllingTerminal(Charset::ofLocale());
}

std::unique_ptr<TerminalDevice> TerminalDevice::forControllingTerminal(const Charset& charset) {
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct termios modes;
    // Only one may exist at a time: the signal handlers are per process.
    if (!isatty(fd) || tcgetattr(fd, &modes) != 0 || !signals::take(fd)) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<TerminalDevice>(new TerminalDevice(fd, charset));
}

TerminalDevice::TerminalDevice(int fd, const Charset& charset)
    : fd_(fd), charset_(charset) {}

TerminalDevice::~TerminalDevice() {
    close();
    signals::release();
    ::close(fd_);
}

void TerminalDevice::open(std::u32string_view title) {
    if (open_) return;
    struct termios found;
    if (tcgetattr(fd_, &found) != 0) {
        gone_ = true;
        return;
    }
    struct termios raw = found;
    raw.c_iflag &= ~(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
    raw.c_lflag &= ~(ECHO | ICANON | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    signals::rememberModes(found, raw);

    {
        const signals::EndingSignalsHeld held;
        std::string out = "\x1b[22;2t\x1b[?1049h";
        appendTitle(out, title, charset_);
        put(out);
        tcsetattr(fd_, TCSANOW, &raw);
        // From here a signal or a crash puts the terminal back.
        signals::markRaw();
        open_ = true;
    }
    querySize();
    // The alternate screen starts blank; the cursor is wherever it was.
    shown_.forget();
}

void TerminalDevice::close() {
    if (!open_) return;
    const signals::EndingSignalsHeld held;
    open_ = false;
    signals::restoreTerminal();
}

void TerminalDevice::setTitle(std::u32string_view title) {
    if (!open_) return;
    std::string out;
    appendTitle(out, title, charset_);
    put(out);
}

void TerminalDevice::draw(Screen& screen, int bells) {
    if (!open_) return;
    takeSignals();
    const unsigned changed = shown_.takeChangedRows(screen);
    std::string out;
    for (int row = 1; row <= std::min(rows_, kRows); ++row)
        if (rowIn(changed, row)) appendRow(out, row);
    out.append(static_cast<std::size_t>(std::clamp(bells, 0, kMostBellsPerDraw)), '\a');
    const bool cursorMoved = shown_.takeCursor(screen);
    if (out.empty() && !cursorMoved) return;
    out.insert(0, "\x1b[?25l");
    appendCursor(out);
    put(out);
}

InputEvent TerminalDevice::next(Wait wait) {
    const bool block = wait == Wait::Block;
    for (;;) {
        takeSignals();
        // The window closes at a hang-up or SIGTERM, whatever else waits.
        if (os::stopNoted() == os::Stop::End) return {InputEvent::Kind::Closed, 0};
        if (os::takeBreak()) return {InputEvent::Kind::Break, 0};
        InputEvent event;
        if (decodeAvailable(event)) return event;
        if (gone_) return {InputEvent::Kind::Closed, 0};

        // Nothing complete: either no bytes, or the start of a sequence
        // whose rest may still come within the short wait.
        int timeout = block ? -1 : 0;
        if (!input_.empty()) {
            const long long left = partialSince_ + kSequenceWaitMs - nowMs();
            timeout = block ? static_cast<int>(std::max(left, 0LL)) : 0;
        }
        const std::size_t before = input_.size();
        waitForInput(timeout);
        if (!block && input_.size() == before && os::stopNoted() == os::Stop::None && !gone_) {
            // Nothing new. An unfinished start may have waited enough by now.
            if (!input_.empty() && nowMs() - partialSince_ >= kSequenceWaitMs) continue;
            return {InputEvent::Kind::None, 0};
        }
    }
}

void TerminalDevice::dropWaitingKeys() {
    // What the terminal holds is read first. The start of a sequence not yet
    // complete stays, so that its rest is not taken for keys of its own.
    for (;;) {
        const std::size_t before = input_.size();
        waitForInput(0);
        if (input_.size() == before || gone_) break;
    }
    InputEvent event;
    while (decodeAvailable(event)) {
    }
}

// Takes complete keys from the front of the bytes read so far until one is a
// character or a break; swallowed keys go without trace.
bool TerminalDevice::decodeAvailable(InputEvent& event) {
    while (!input_.empty()) {
        const bool waitedEnough =
            partialSince_ >= 0 && nowMs() - partialSince_ >= kSequenceWaitMs;
        const TerminalKey key = decodeTerminalKey(input_, waitedEnough, charset_);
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
            // Ctrl+C typed: a break in its place among the keys.
            event = {InputEvent::Kind::Character, keys::kBreak};
            return true;
        }
    }
    return false;
}

void TerminalDevice::waitForInput(int timeoutMs) {
    struct pollfd terminal = {fd_, POLLIN, 0};
    const int ready = os::pollWithWake(&terminal, 1, timeoutMs);
    if (ready < 0) {
        gone_ = true;
        return;
    }
    if (ready == 0) return;
    if (terminal.revents & POLLNVAL) {
        gone_ = true;
    } else if (terminal.revents & (POLLIN | POLLHUP | POLLERR)) {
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
    if (signals::takeResize()) {
        if (open_) {
            querySize();
            repaint();
        }
    }
    if (signals::takeContinued()) {
        // Back from a stop: whoever had the terminal meanwhile may have set
        // its modes and screen.
        if (open_) {
            tcsetattr(fd_, TCSANOW, &signals::rawModes());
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
    const std::u32string_view text = shown_.rowText(row);
    int length = visible;
    while (length > 0 && text[length - 1] == kBlank) --length;

    appendPosition(out, row, 1);
    for (int column = 1; column <= length; ++column) {
        char32_t c = displayable(text[column - 1]);
        // A wide character in the last column would wrap the terminal's line.
        if (column == columns_ && mayNotTakeOneColumn(c)) c = U'?';
        charset_.append(out, c);
        if (mayNotTakeOneColumn(c) && column < length) appendPosition(out, row, column + 1);
    }
    // Writing the last column leaves the cursor on it, where ESC [ K would
    // erase that very cell: only a shorter row is erased to its end.
    if (length < columns_) out += "\x1b[K";
}

void TerminalDevice::appendCursor(std::string& out) const {
    appendPosition(out, std::min(shown_.cursorRow(), rows_), std::min(shown_.cursorColumn(), columns_));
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
            charset_.append(out, cell.c);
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
        const InputEvent event = next(Wait::Block);
        if (event.kind == InputEvent::Kind::Closed) break;
        if (event.kind == InputEvent::Kind::Character &&
            (event.character == keys::kEnter || event.character == keys::kSpace || event.character == keys::kEscape)) {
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
    // A terminal that takes nothing is no more; the next wait says so.
    if (os::writeAll(fd_, bytes.data(), bytes.size()) != 0) gone_ = true;
}

}  // namespace console

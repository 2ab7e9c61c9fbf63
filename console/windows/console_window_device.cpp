// The console window of Windows under the console: keys from
// ReadConsoleInputW, the screen through the console API in UTF-16 (so the
// Cyrillic shows right whatever the code page), on a screen buffer of its own
// that stands for the alternate screen. Ctrl+C and Ctrl+Break are the break;
// the closing of the window ends the program.
//
// The console's modes, title and active buffer are put back at close, when
// the window is closed, at std::terminate and at a crash.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "console/console_device.h"
#include "console/report_box.h"
#include "console/shown_screen.h"
#include "console/terminal_keys.h"
#include "console/utf8.h"
#include "console/windows/desktop_report.h"
#include "errors/exit_codes.h"
#include "os/signals.h"
#include "os/stop.h"

namespace console {
namespace {

// A screen full of bells would only make noise for a long time.
constexpr int kMostBellsPerDraw = 8;

constexpr WORD kPlainLook = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;

WORD attributesOf(Look look) {
    switch (look) {
    case Look::Plain: return kPlainLook;
    case Look::Sign: return FOREGROUND_RED | FOREGROUND_INTENSITY;
    case Look::Cross: return FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE | FOREGROUND_INTENSITY | BACKGROUND_RED;
    case Look::Button: return BACKGROUND_RED | BACKGROUND_GREEN | BACKGROUND_BLUE;
    }
    return kPlainLook;
}

wchar_t unitOf(char32_t c) {
    c = displayable(c);
    // One cell holds one UTF-16 unit: past the basic plane, a stand-in.
    return c > 0xFFFF ? L'?' : wchar_t(c);
}

std::wstring wideTitle(std::u32string_view title) {
    std::wstring out;
    for (char32_t c : title) {
        c = displayable(c);
        if (c == kReplacement) continue;
        if (c > 0xFFFF) {
            c -= 0x10000;
            out.push_back(wchar_t(0xD800 + (c >> 10)));
            out.push_back(wchar_t(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(wchar_t(c));
        }
    }
    return out;
}

// What the window was before it opened, put back on every way out. The
// control handler, std::terminate and the crash filter read it from other
// threads or in the middle of anything, so it is set whole before `saved`.
struct SavedConsole {
    HANDLE input = INVALID_HANDLE_VALUE;
    HANDLE output = INVALID_HANDLE_VALUE;  // the buffer active before ours
    DWORD inputMode = 0;
    std::wstring title;
};
SavedConsole gSaved;
std::atomic<bool> gOpen{false};
std::terminate_handler gFormerTerminate = nullptr;
LPTOP_LEVEL_EXCEPTION_FILTER gFormerFilter = nullptr;

void restoreConsole() {
    if (!gOpen.exchange(false)) return;
    SetConsoleMode(gSaved.input, gSaved.inputMode);
    SetConsoleActiveScreenBuffer(gSaved.output);
    SetConsoleTitleW(gSaved.title.c_str());
}

[[noreturn]] void onTerminate() {
    restoreConsole();
    if (gFormerTerminate != nullptr) gFormerTerminate();
    std::abort();
}

LONG WINAPI onCrash(EXCEPTION_POINTERS* info) {
    restoreConsole();
    return gFormerFilter != nullptr ? gFormerFilter(info) : EXCEPTION_CONTINUE_SEARCH;
}

class ConsoleWindowDevice final : public ConsoleDevice {
public:
    ConsoleWindowDevice(HANDLE input, HANDLE output, int inputFd)
        : input_(input), output_(output), inputFd_(inputFd) {}

    ~ConsoleWindowDevice() override {
        close();
        os::releaseSignals();
        _close(inputFd_);
        CloseHandle(output_);
    }

    void open(std::u32string_view title) override {
        if (open_) return;
        DWORD mode = 0;
        if (!GetConsoleMode(input_, &mode)) {
            gone_ = true;
            return;
        }
        SavedConsole saved;
        saved.input = input_;
        saved.output = GetStdHandle(STD_OUTPUT_HANDLE);
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (!GetConsoleScreenBufferInfo(saved.output, &info)) saved.output = output_;
        saved.inputMode = mode;
        wchar_t former[1024];
        const DWORD length = GetConsoleTitleW(former, DWORD(std::size(former)));
        saved.title.assign(former, length);
        gSaved = saved;

        screen_ = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            CONSOLE_TEXTMODE_BUFFER, nullptr);
        if (screen_ == INVALID_HANDLE_VALUE) {
            gone_ = true;
            return;
        }
        gOpen = true;
        open_ = true;
        // Keys one by one, without echo; Ctrl+C as a key; the window's
        // resizes as events; no selection by mouse in the way.
        SetConsoleMode(input_, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
        SetConsoleActiveScreenBuffer(screen_);
        SetConsoleTitleW(wideTitle(title).c_str());
        querySize();
        shown_.forget();
        clearWindow();
    }

    void close() override {
        if (!open_) return;
        open_ = false;
        restoreConsole();
        CloseHandle(screen_);
        screen_ = INVALID_HANDLE_VALUE;
    }

    void setTitle(std::u32string_view title) override {
        if (open_) SetConsoleTitleW(wideTitle(title).c_str());
    }

    void draw(Screen& screen, int bells) override {
        if (!open_) return;
        const unsigned changed = shown_.takeChangedRows(screen);
        for (int row = 1; row <= kRows; ++row)
            if (rowIn(changed, row)) putRow(row);
        for (int bell = 0; bell < std::clamp(bells, 0, kMostBellsPerDraw); ++bell) {
            DWORD written = 0;
            WriteConsoleW(screen_, L"\a", 1, &written, nullptr);
        }
        if (shown_.takeCursor(screen) || bells > 0) placeCursor();
    }

    InputEvent next(Wait wait) override {
        for (;;) {
            // The window closes when asked to, whatever else waits.
            if (os::stopNoted() == os::Stop::End) return {InputEvent::Kind::Closed, 0};
            if (os::takeBreak()) return {InputEvent::Kind::Break, 0};
            if (gone_) return {InputEvent::Kind::Closed, 0};
            InputEvent event;
            if (takeAvailable(event)) return event;
            if (wait == Wait::Poll) return {InputEvent::Kind::None, 0};
            os::waitReady(inputFd_, os::kReadable, -1, -1);
        }
    }

    void dropWaitingKeys() override {
        // Record by record rather than FlushConsoleInputBuffer, which would
        // also lose a change of the window's size.
        held_.clear();
        InputEvent event;
        while (takeAvailable(event)) {
        }
    }

    void showReport(std::u32string_view text) override {
        if (!open_) return;
        if (windows::showReportOnDesktop(text)) return;
        // The report answers only keys pressed while it is shown.
        FlushConsoleInputBuffer(input_);
        unsigned long long boxDrawnAt = repaints_ + 1;
        for (;;) {
            if (boxDrawnAt != repaints_) {  // first time, or the window was repainted
                putReportBox(text);
                // No cursor blinks over the box, as on the terminal.
                setCursorVisible(false);
                boxDrawnAt = repaints_;
            }
            const InputEvent event = next(Wait::Block);
            if (event.kind == InputEvent::Kind::Closed) break;
            if (event.kind == InputEvent::Kind::Character &&
                (event.character == keys::kEnter || event.character == keys::kSpace || event.character == keys::kEscape))
                break;
        }
        setCursorVisible(true);
        repaint();
    }

    int inputDescriptor() const override { return inputFd_; }

    // A process has one console: any of its streams that is a console is
    // this one.
    bool isThisTerminal(int fd) const override {
        DWORD mode = 0;
        const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
        return GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode);
    }

private:
    // Takes input events until one is a character or a break; keys that type
    // nothing and the window's other events go without trace.
    bool takeAvailable(InputEvent& event) {
        if (!held_.empty()) {
            event = {InputEvent::Kind::Character, held_.front()};
            held_.erase(0, 1);
            return true;
        }
        for (;;) {
            DWORD pending = 0;
            if (!GetNumberOfConsoleInputEvents(input_, &pending)) {
                gone_ = true;
                return false;
            }
            if (pending == 0) return false;
            INPUT_RECORD record{};
            DWORD read = 0;
            if (!ReadConsoleInputW(input_, &record, 1, &read) || read == 0) {
                gone_ = true;
                return false;
            }
            if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
                if (open_) {
                    querySize();
                    repaint();
                }
                continue;
            }
            if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
            wchar_t unit = record.Event.KeyEvent.uChar.UnicodeChar;
            // Wine's console on a terminal gives the Esc key no character.
            if (unit == 0 && record.Event.KeyEvent.wVirtualKeyCode == VK_ESCAPE) unit = L'\x1b';
            if (unit == 0) continue;  // a key that types no character
            char32_t c = unit;
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                highSurrogate_ = unit;
                continue;
            }
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                if (highSurrogate_ == 0) continue;
                c = 0x10000 + (char32_t(highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00);
            }
            highSurrogate_ = 0;
            const WORD repeats = std::max<WORD>(record.Event.KeyEvent.wRepeatCount, 1);
            // A key held down comes once with its count: the rest wait.
            for (WORD more = 1; more < repeats && more < 64; ++more) held_.push_back(c);
            event = {InputEvent::Kind::Character, c};
            return true;
        }
    }

    void querySize() {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (GetConsoleScreenBufferInfo(screen_, &info)) {
            // The buffer is made the window's own size, so nothing scrolls.
            const SHORT columns = SHORT(info.srWindow.Right - info.srWindow.Left + 1);
            const SHORT rows = SHORT(info.srWindow.Bottom - info.srWindow.Top + 1);
            if (info.dwSize.X != columns || info.dwSize.Y != rows) SetConsoleScreenBufferSize(screen_, {columns, rows});
            columns_ = columns;
            rows_ = rows;
        } else {
            columns_ = kColumns;
            rows_ = kRows;
        }
    }

    void clearWindow() {
        DWORD written = 0;
        const DWORD cells = DWORD(std::max(columns_, 1)) * DWORD(std::max(rows_, 1));
        FillConsoleOutputCharacterW(screen_, L' ', cells, {0, 0}, &written);
        FillConsoleOutputAttribute(screen_, kPlainLook, cells, {0, 0}, &written);
    }

    void putCells(int row, int column, const std::vector<CHAR_INFO>& cells) {
        if (row > rows_ || column > columns_ || cells.empty()) return;
        const int width = std::min<int>(int(cells.size()), columns_ - column + 1);
        SMALL_RECT area{SHORT(column - 1), SHORT(row - 1), SHORT(column - 1 + width - 1), SHORT(row - 1)};
        WriteConsoleOutputW(screen_, cells.data(), {SHORT(cells.size()), 1}, {0, 0}, &area);
    }

    void putRow(int row) {
        std::vector<CHAR_INFO> cells(kColumns);
        for (int column = 1; column <= kColumns; ++column) {
            cells[column - 1].Char.UnicodeChar = unitOf(shown_.rowText(row)[std::size_t(column - 1)]);
            cells[column - 1].Attributes = kPlainLook;
        }
        putCells(row, 1, cells);
    }

    void setCursorVisible(bool visible) {
        CONSOLE_CURSOR_INFO cursor{};
        if (!GetConsoleCursorInfo(screen_, &cursor)) return;
        cursor.bVisible = visible ? TRUE : FALSE;
        SetConsoleCursorInfo(screen_, &cursor);
    }

    void placeCursor() {
        const SHORT column = SHORT(std::min(shown_.cursorColumn(), columns_) - 1);
        const SHORT row = SHORT(std::min(shown_.cursorRow(), rows_) - 1);
        SetConsoleCursorPosition(screen_, {column, row});
    }

    void repaint() {
        ++repaints_;
        clearWindow();
        for (int row = 1; row <= std::min(rows_, kRows); ++row) putRow(row);
        placeCursor();
    }

    void putReportBox(std::u32string_view text) {
        const ReportBox box = buildReportBox(text);
        const int height = static_cast<int>(box.size());
        const int width = static_cast<int>(box[0].size());
        // Centred on what the window shows of the 80x25 screen.
        const int top = 1 + std::max(0, (std::min(rows_, kRows) - height) / 2);
        const int left = 1 + std::max(0, (std::min(columns_, kColumns) - width) / 2);
        for (int y = 0; y < height; ++y) {
            std::vector<CHAR_INFO> cells(static_cast<std::size_t>(width));
            for (int x = 0; x < width; ++x) {
                cells[std::size_t(x)].Char.UnicodeChar = unitOf(box[y][x].c);
                cells[std::size_t(x)].Attributes = attributesOf(box[y][x].look);
            }
            putCells(top + y, left, cells);
        }
    }

    HANDLE input_;
    HANDLE output_;
    int inputFd_;
    HANDLE screen_ = INVALID_HANDLE_VALUE;
    bool open_ = false;
    bool gone_ = false;
    int rows_ = kRows;
    int columns_ = kColumns;
    ShownScreen shown_;  // the 80x25 cells and the cursor as last drawn
    wchar_t highSurrogate_ = 0;
    std::u32string held_;
    unsigned long long repaints_ = 0;
};

}  // namespace

std::unique_ptr<ConsoleDevice> openPlatformConsole() {
    // The console's own input and output, whatever the standard streams
    // are: they stay free for the list and the document.
    const HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE) return nullptr;
    const HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD mode = 0;
    if (output == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &mode)) {
        CloseHandle(input);
        if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
        return nullptr;
    }
    const int inputFd = _open_osfhandle(reinterpret_cast<intptr_t>(input), _O_RDONLY | _O_BINARY);
    if (inputFd < 0) {
        CloseHandle(input);
        CloseHandle(output);
        return nullptr;
    }
    // Ctrl+C and Ctrl+Break are the break; the window closing ends the
    // program with the console put back (os/signals.h's table).
    os::ConsoleSignals console;
    console.leaving = restoreConsole;
    console.stoppedStatus = errors::kExitStopped;
    os::catchSignals(os::SignalMode::Dialogue, console);
    gFormerTerminate = std::set_terminate(onTerminate);
    gFormerFilter = SetUnhandledExceptionFilter(onCrash);
    return std::make_unique<ConsoleWindowDevice>(input, output, inputFd);
}

}  // namespace console

#pragma once
// TerminalDevice: the console window realised on the process's controlling
// terminal. The terminal is opened directly (/dev/tty), so standard input and
// output stay free for the coordinate list and the document.
//
// While open, the terminal is on its alternate screen with raw input; its
// saved modes are restored at close, at every signal that ends the program,
// at std::terminate and at a crash. A hang-up or SIGTERM makes every wait
// answer Closed (see terminal_signals.h).
//
// The terminal talks in the locale's character set (see charset.h): keys are
// decoded in it, and the screen and the title are written in it.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "console/charset.h"
#include "console/console_device.h"
#include "console/shown_screen.h"
#include "console/terminal_keys.h"

namespace console {

class TerminalDevice final : public ConsoleDevice {
public:
    // The device on the controlling terminal, or nullptr when the process has
    // none. Only one may exist at a time: the signal handlers are per process.
    static std::unique_ptr<TerminalDevice> forControllingTerminal();
    // The same in a given character set instead of the locale's.
    static std::unique_ptr<TerminalDevice> forControllingTerminal(const Charset& charset);

    ~TerminalDevice() override;
    TerminalDevice(const TerminalDevice&) = delete;
    TerminalDevice& operator=(const TerminalDevice&) = delete;

    void open(std::u32string_view title) override;
    void draw(Screen& screen, int bells) override;
    InputEvent next(Wait wait) override;
    void dropWaitingKeys() override;
    void setTitle(std::u32string_view title) override;
    void showReport(std::u32string_view text) override;
    void close() override;
    int inputDescriptor() const override { return fd_; }
    const Charset& charset() const override { return charset_; }

    // True when `fd` is this same terminal (standard input or output left on
    // the console's own terminal).
    bool isThisTerminal(int fd) const override;

private:
    TerminalDevice(int fd, const Charset& charset);

    bool decodeAvailable(InputEvent& event);
    void waitForInput(int timeoutMs);
    void takeSignals();
    void querySize();
    void repaint();
    void appendRow(std::string& out, int row) const;
    void appendCursor(std::string& out) const;
    void appendReportBox(std::string& out, std::u32string_view text) const;
    void put(const std::string& bytes);

    int fd_;
    Charset charset_;
    bool open_ = false;
    bool gone_ = false;  // the terminal hung up or failed: every wait ends
    int rows_ = 25;      // the terminal's size, which may differ from 80x25
    int columns_ = 80;
    ShownScreen shown_;  // the 80x25 cells and the cursor as last drawn
    std::string input_;            // bytes read but not yet decoded
    long long partialSince_ = -1;  // when an unfinished sequence was first seen (ms)
    unsigned long long repaints_ = 0;
};

}  // namespace console

#pragma once
// TerminalDevice: the console window realised on the process's controlling
// terminal. The terminal is opened directly (/dev/tty), so standard input and
// output stay free for the coordinate list and the document.
//
// While open, the terminal is on its alternate screen with raw input; its
// saved modes are restored at close, on SIGTERM and SIGHUP (which end the
// program with exit code 255), at std::terminate and at a crash.

#include <memory>
#include <string>
#include <string_view>

#include "console/console_device.h"

namespace console {

class TerminalDevice final : public ConsoleDevice {
public:
    // The device on the controlling terminal, or nullptr when the process has
    // none. Only one may exist at a time: the signal handlers are per process.
    static std::unique_ptr<TerminalDevice> forControllingTerminal();

    ~TerminalDevice() override;
    TerminalDevice(const TerminalDevice&) = delete;
    TerminalDevice& operator=(const TerminalDevice&) = delete;

    void open(std::u32string_view title) override;
    void draw(Screen& screen, int bells) override;
    InputEvent next(bool wait) override;
    void setTitle(std::u32string_view title) override;
    void showReport(std::u32string_view text) override;
    void close() override;

    // True when `fd` is this same terminal (standard input or output left on
    // the console's own terminal).
    bool isThisTerminal(int fd) const;

private:
    explicit TerminalDevice(int fd);

    struct Size {
        int rows;
        int columns;
    };
    enum class Partial { None, Pending, Expired };

    bool readAvailable(int timeoutMs);  // false once the terminal is gone
    bool decodeOne(InputEvent& event, bool expired);
    Partial partialState() const;
    void takeSignals();
    void querySize();
    void repaint();
    void drawRow(std::string& out, int row) const;
    void placeCursor(std::string& out) const;
    void drawReportBox(std::string& out, std::u32string_view text) const;
    void put(const std::string& bytes);

    int fd_;
    bool open_ = false;
    bool gone_ = false;  // the terminal hung up or failed: every wait ends
    Size size_{25, 80};
    std::u32string shown_;  // the 80x25 cells as last drawn, row by row
    int cursorColumn_ = 1;
    int cursorRow_ = 1;
    std::string input_;  // bytes read but not yet decoded
    long long partialSince_ = 0;  // when an incomplete sequence began, in ms
};

}  // namespace console

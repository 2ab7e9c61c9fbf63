#pragma once
// Console: the 80x25 text window that the dialogue talks to. It holds the
// screen model, the type-ahead buffer and the line and key rules, and drives
// a ConsoleDevice beneath it.
//
// A break (Ctrl+C, code 3, or SIGINT) or the closing of the window at any
// wait, or found when input is looked at after a write or in tend(), throws
// ConsoleStop, one of the run's ends (errors/run_end.h).
// A character 3 from the device is a break whatever the device calls it.
// A break noted from outside the keys takes with it the keys that were
// still waiting in the device when it came: they were typed before it, and
// only keys pressed after a break close the inactive window.

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "console/console_device.h"
#include "console/screen.h"
#include "errors/run_end.h"

namespace console {

class ConsoleStop final : public errors::RunEnd {
public:
    enum class Reason { Break, Closed };
    explicit ConsoleStop(Reason reason) : reason(reason) {}
    const char* what() const noexcept override;

    Reason reason;
};

// The time the refresh rule goes by: the steady clock in the programs, one
// that only the test moves in tests.
class Clock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~Clock() = default;
    virtual TimePoint now() = 0;
};

// The system's steady clock.
Clock& steadyClock();

// A text that changes far more often than the screen is drawn, such as the
// running count of a conversion: the console asks for it only when the
// screen is drawn or looked at.
class LiveText {
public:
    virtual ~LiveText() = default;
    // The text as it stands now; valid until the next call.
    virtual std::u32string_view text() = 0;
};

class Console {
public:
    explicit Console(ConsoleDevice& device, std::u32string title, Clock& clock = steadyClock());

    // The window opens with the first clearScreen.
    void clearScreen();
    void moveCursor(int column, int row) {
        placeFollowed();
        screen_.moveCursor(column, row);
    }
    void write(std::u32string_view text);
    void write(std::string_view asciiOrUtf8);  // decoded as UTF-8
    void lineBreak();

    // From now on `text` stands at `column`, `row`. A change of it costs
    // next to nothing (textChanged): only before the screen is next drawn,
    // written, waited at or looked at is the text asked for and written
    // there, as moveCursor and write would, leaving the cursor after it. At
    // every look the screen is then what writing it at each change gives.
    void follow(LiveText& text, int column, int row);
    // The followed text has changed: counted as a write for the refresh
    // rule, so a refresh due shows it, and a break is seen, as after a write.
    void textChanged() {
        followedChanged_ = true;
        afterWrite();
    }
    // Writes the followed text once more if it changed, and forgets it. Only
    // the screen is touched: nothing is drawn, nothing throws.
    void stopFollowing() noexcept {
        placeFollowed();
        followed_ = nullptr;
    }

    // Collects typed characters until Enter (carriage return, or line feed,
    // which is what a terminal in line mode made of Enter typed ahead, and
    // Ctrl+J): each character 32 and above is echoed and kept, up to 126;
    // each one past that sounds the bell, is dropped, and marks the line as
    // cut (lastLineCut). Backspace removes the last kept one and writes a
    // backspace; other control keys are ignored; Enter moves to
    // column 1 of the next row. Characters that wait in the type-ahead buffer
    // come first; after them, keys are taken as they arrive, so a pasted name
    // arrives whole.
    std::u32string readLine() { return readLineEndedBy(LineEnd::Enter).text; }
    // A line of a list typed into the window: as readLine, and a Ctrl+Z (26)
    // also ends it, moving the cursor as Enter does, and ends the list.
    struct ListLine {
        std::u32string text;
        bool endsList;  // ended by Ctrl+Z
    };
    ListLine readListLine() { return readLineEndedBy(LineEnd::EnterOrCtrlZ); }
    // The next typed character, without echo, waiting until there is one.
    char32_t readKey();
    // Whether the last line read lost characters past the 126 it keeps.
    bool lastLineCut() const { return lastLineCut_; }
    // The bytes typed for `typed` (a line read): in the terminal's character
    // set, bytes that were no character in it as they came.
    std::string bytesOf(std::u32string_view typed) const { return device_.charset().encode(typed); }

    // While the run waits on something other than the keys (a list or a
    // document that is a pipe): draws the screen when a refresh is due and
    // takes the keys typed meanwhile, so a break or a closed window throws
    // ConsoleStop from here.
    void tend();
    // Whether a refresh is due by the clock; a cheap look.
    bool refreshDue() const;
    // The device's input descriptor, which such a wait watches too; -1 when
    // there is none.
    int inputDescriptor() const { return device_.inputDescriptor(); }

    // Shows the run-time error report as a modal message; returns once it is
    // dismissed.
    void showReport(std::u32string_view text);
    // After a break: the title becomes "(Inactive <title>)", break keys have
    // no effect, and this returns once the window is closed (any other key,
    // a hang-up or SIGTERM).
    void holdInactive();
    // Removes the window.
    void close();

    // The screen as it stands, a followed text that changed written first.
    const Screen& screen() const {
        placeFollowed();
        return screen_;
    }

    static constexpr std::size_t kTypeAhead = 64;
    static constexpr std::size_t kLineLimit = 126;
    // About 30 refreshes a second: often enough to follow the count and to
    // stop within a moment of a break, rarely enough not to hold a large list
    // back.
    static constexpr std::chrono::steady_clock::duration kRefreshInterval =
        std::chrono::milliseconds(1000) / 30;
    // The clock is looked at only every so many writes: the count changes
    // once per record, millions of times in a run.
    static constexpr std::uint32_t kWritesPerClockLook = 16;

private:
    enum class LineEnd { Enter, EnterOrCtrlZ };
    ListLine readLineEndedBy(LineEnd ends);
    // Refreshes at most ~30 times a second and looks at input; the clock is
    // read only every kWritesPerClockLook writes.
    void afterWrite() {
        if (++writesSinceClock_ >= kWritesPerClockLook) lookAtClock();
    }
    void lookAtClock();
    void refresh();          // draws and takes pending input into the buffer
    void draw();             // shows the screen model on the device
    void takePending();      // moves pending device input into the buffer
    // A break noted from outside the keys: the keys that wait in the device
    // go, and the run stops.
    [[noreturn]] void breakFromOutside();
    char32_t waitCharacter();
    // Writes the followed text at its place if it changed since last written.
    void placeFollowed() const {
        if (followedChanged_) writeFollowed();
    }
    void writeFollowed() const;

    ConsoleDevice& device_;
    std::u32string title_;
    Clock& clock_;
    // Mutable for the followed text alone, which is written lazily: a look
    // at the screen through a const console sees it current too.
    mutable Screen screen_;
    LiveText* followed_ = nullptr;
    int followedColumn_ = 0;
    int followedRow_ = 0;
    mutable bool followedChanged_ = false;
    std::deque<char32_t> typeAhead_;
    bool open_ = false;
    bool lastLineCut_ = false;
    Clock::TimePoint lastRefresh_{};
    std::uint32_t writesSinceClock_ = 0;
};

}  // namespace console

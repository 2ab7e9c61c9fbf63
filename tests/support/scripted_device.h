#pragma once
// ScriptedDevice: a console device for tests. Keys and events are queued
// beforehand (or from `onDraw`, when the screen shows something); what the
// console does to the device is recorded.
//
//   console_test::ScriptedDevice dev;
//   dev.type(U"list.txt\r");
//   dev.pushBreak();
//   testing_support::TestClock clock;
//   console::Console con(dev, U"/usr/bin/dotsmith", clock);
//
// All queued keys count as already typed: a wait takes them at once, and a
// refresh after writes moves them into the console's type-ahead buffer. A
// wait that finds the queue empty gets Closed, as if the user had closed the
// window, and ranDry() tells it apart from a pushClosed().

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_device.h"
#include "console/screen.h"
#include "support/screen_rows.h"

namespace console_test {

class ScriptedDevice : public console::ConsoleDevice {
public:
    using Event = console::InputEvent;

    void type(std::u32string_view keys) {
        for (char32_t c : keys) events_.push_back({Event::Kind::Character, c});
    }
    // A break after the keys queued so far have been read.
    void pushBreak() { events_.push_back({Event::Kind::Break, 0}); }
    // A break noted from outside the keys (SIGINT, Windows's Ctrl+Break)
    // while the keys queued so far still wait: given before them, as the
    // platforms' devices give it. Keys queued later were typed after it.
    void noteBreak() {
        waitingAtBreak_ = events_.size();
        events_.push_front({Event::Kind::Break, 0});
    }
    void pushClosed() { events_.push_back({Event::Kind::Closed, 0}); }

    // Called after each draw with the screen as drawn, to type keys at the
    // moment something appears.
    std::function<void(ScriptedDevice&, const console::Screen&)> onDraw;

    std::size_t pending() const { return events_.size(); }
    bool ranDry() const { return ranDry_; }
    int opens() const { return opens_; }
    int closes() const { return closes_; }
    int draws() const { return draws_; }
    int bells() const { return bells_; }
    // The open title first, then each title set afterwards.
    const std::vector<std::u32string>& titles() const { return titles_; }
    const std::vector<std::u32string>& reports() const { return reports_; }
    // Row 1..25 as last drawn, trailing blanks removed.
    std::u32string drawnRow(int row) const { return testing_support::trimmed(drawn_[row - 1]); }
    int drawnCursorColumn() const { return drawnCursorColumn_; }
    int drawnCursorRow() const { return drawnCursorRow_; }

    void open(std::u32string_view title) override {
        ++opens_;
        titles_.emplace_back(title);
    }
    void draw(console::Screen& screen, int bells) override {
        ++draws_;
        bells_ += bells;
        screen.takeChangedRows();
        for (int row = 1; row <= console::kRows; ++row) drawn_[row - 1] = screen.rowText(row);
        drawnCursorColumn_ = screen.column();
        drawnCursorRow_ = screen.row();
        if (onDraw) onDraw(*this, screen);
    }
    Event next(Wait wait) override {
        if (events_.empty()) {
            if (wait == Wait::Poll) return {};
            ranDry_ = true;
            return {Event::Kind::Closed, 0};
        }
        const Event event = events_.front();
        events_.pop_front();
        if (event.kind != Event::Kind::Break && waitingAtBreak_ > 0) --waitingAtBreak_;
        return event;
    }
    // The keys that waited when a break was noted (noteBreak) go; the
    // events among them that are no keys stay.
    void dropWaitingKeys() override {
        ++drops_;
        std::deque<Event> kept;
        for (std::size_t i = 0; i < events_.size(); ++i)
            if (i >= waitingAtBreak_ || events_[i].kind != Event::Kind::Character) kept.push_back(events_[i]);
        events_.swap(kept);
        waitingAtBreak_ = 0;
    }
    int drops() const { return drops_; }
    void setTitle(std::u32string_view title) override { titles_.emplace_back(title); }
    void showReport(std::u32string_view text) override { reports_.emplace_back(text); }
    void close() override { ++closes_; }

private:
    std::deque<Event> events_;
    bool ranDry_ = false;
    // How many of the queued events, from the front, waited when a break
    // was noted.
    std::size_t waitingAtBreak_ = 0;
    int drops_ = 0;
    int opens_ = 0;
    int closes_ = 0;
    int draws_ = 0;
    int bells_ = 0;
    std::vector<std::u32string> titles_;
    std::vector<std::u32string> reports_;
    std::vector<std::u32string> drawn_ = std::vector<std::u32string>(console::kRows);
    int drawnCursorColumn_ = 0;
    int drawnCursorRow_ = 0;
};

}  // namespace console_test

#pragma once
// The device under the console: the controlling terminal in the programs,
// a scripted one in tests. The console's rules are written once, above it.

#include <memory>
#include <string>
#include <string_view>

#include "console/charset.h"
#include "console/screen.h"

namespace console {

// A break typed as a key (Ctrl+C read as the character 3) comes as that
// character, in its place among the keys. Kind::Break is a break noted from
// outside the keys (SIGINT, Windows's Ctrl+Break as a control event): the
// device gives it before whatever keys still wait, which were typed before
// it.
struct InputEvent {
    enum class Kind { None, Character, Break, Closed };
    Kind kind = Kind::None;
    char32_t character = 0;
};

class ConsoleDevice {
public:
    virtual ~ConsoleDevice() = default;
    // The window appears: alternate screen, raw input, the given title.
    virtual void open(std::u32string_view title) = 0;
    // Shows the screen (only rows changed since the last draw need go out),
    // sounds `bells` bells, and places the visible cursor.
    virtual void draw(Screen& screen, int bells) = 0;
    // The next input event: Block waits until there is one; Poll returns
    // Kind::None when nothing is pending.
    enum class Wait { Block, Poll };
    virtual InputEvent next(Wait wait) = 0;
    // Drops the keys that wait to be read, and nothing else (the window's
    // other events are taken as usual): at a break noted from outside the
    // keys, those were typed before it.
    virtual void dropWaitingKeys() = 0;
    virtual void setTitle(std::u32string_view title) = 0;
    // The modal report over the screen; returns when it is dismissed (Enter,
    // Space or Esc) or the window is closed.
    virtual void showReport(std::u32string_view text) = 0;
    // The window goes: main screen, modes, title and cursor as they were.
    virtual void close() = 0;
    // The descriptor the input comes from, for a wait on other descriptors
    // that must also wake at a key; -1 when there is none.
    virtual int inputDescriptor() const { return -1; }
    // The character set of the keys and of what is shown.
    virtual const Charset& charset() const { return Charset::utf8(); }
    // True when `fd` is this same console (standard input or output left on
    // the console's own window).
    virtual bool isThisTerminal(int) const { return false; }
};

// The device of the platform the program runs on: the controlling terminal
// on POSIX (console/posix/), the console window on Windows
// (console/windows/); nullptr when the process has none.
std::unique_ptr<ConsoleDevice> openPlatformConsole();

}  // namespace console

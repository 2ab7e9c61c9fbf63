#pragma once
// A console window that closes with the program, as Explorer opens one for
// a console program: whether the program's is such, and the wait for a key
// before it goes. (The help's other spellings, wildcards in names and the
// users' shell are the arguments' business: os/program_file.h.)

#include <string_view>

namespace os {

// True when the program's console is its own, made for it as it started
// and closed as it ends (a console program that Explorer started, by a
// double-click or with files dropped on it): no process that was there
// before it shares the console, and what it wrote there would go with the
// window before anyone could read it. Never on POSIX.
bool consoleClosesWithProgram();

// Shows `prompt` on that console and waits for a key pressed from now on
// (or a stop); returns at once where there is no such console.
void waitForKeyOnConsole(std::string_view prompt);

}  // namespace os

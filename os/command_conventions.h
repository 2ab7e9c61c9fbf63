#pragma once
// How the platform's users work with a command-line program, where the
// platforms differ: the shell and the stop keys the help speaks of, and a
// console window that closes with the program. (The help's other spellings
// and wildcards in names are the arguments' business: os/program_file.h.)

#include <string_view>

namespace os {

// The shell the users type commands in, and so the stop keys and the
// examples the help shows: POSIX's (SIGINT, SIGTERM, a hang-up) or the
// Windows console's (Ctrl+C, Ctrl+Break, the window closed).
enum class UsersShell { Posix, WindowsConsole };
UsersShell usersShell();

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

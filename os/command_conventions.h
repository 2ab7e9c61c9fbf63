#pragma once
// How the platform's users work with a command-line program, where the
// platforms differ: the system's own spelling of a help request, who
// expands wildcards in names, the shell and the stop keys the help speaks
// of, and a console window that closes with the program.

#include <string>
#include <string_view>
#include <vector>

namespace os {

// True for the system's own ways of asking a program for its help, besides
// -h and --help: "/?" and "-?" on Windows; none on POSIX.
bool asksForHelp(std::string_view argument);

// The names a list's argument stands for. On Windows, whose shell hands
// wildcards on as typed, a name with `*` or `?` in its last part stands for
// the files of its folder whose names match, sorted as the folder's
// listing is (letter case aside, then by the exact name), each with the
// folder as typed; with nothing matching it stays as typed, so that the
// error names it. On POSIX the shell has expanded them: the name itself.
std::vector<std::string> namesMatching(const std::string& typed);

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

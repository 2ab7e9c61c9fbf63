#pragma once
// The program's own file, as the system knows it, what it was given, and a
// clock.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// The absolute path of the running program's file (UTF-8 on Windows);
// empty when the system cannot say.
std::string programFile();

// The name the program was started by (its argv[0]), for when programFile
// has nothing better.
std::string startedAs();

// The arguments as the user typed them: the bytes on POSIX, UTF-8 on
// Windows, whatever the console's code page.
std::vector<std::string> programArguments(int argc, char** argv);

// A clock that only goes forward, in nanoseconds.
std::int64_t monotonicNanoseconds();

// Whether `argument` is the platform's own way, beside -h and --help, to
// ask a command-line program for its help: "/?" and "-?" on Windows, as its
// own programs take them; none on POSIX.
bool asksForHelp(std::string_view argument);

// The lists a list's name as typed stands for: on Windows, whose shell
// leaves wildcards to the programs, a name with "*" or "?" in its last part
// is the files it matches there (no folder), in the order of their names,
// letters in any case; the name itself where it matches none, to be
// reported as missing. On POSIX, whose shells expand them, the name itself.
std::vector<std::string> listNamesMatching(const std::string& typed);

// The shell the platform's users type commands in, and with it how they
// stop a program: a POSIX shell and signals, or cmd.exe and Ctrl+C or
// Ctrl+Break in the console. For the help's words and examples.
enum class Shell { Posix, Cmd };
Shell userShell();

}  // namespace os

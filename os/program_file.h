#pragma once
// The program's own file, as the system knows it, what it was given, and a
// clock.

#include <cstdint>
#include <string>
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

}  // namespace os

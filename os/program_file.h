#pragma once
// The program's own file, as the system knows it.

#include <string>

namespace os {

// The absolute path of the running program's file; empty when the system
// cannot say.
std::string programFile();

// The name the program was started by (its argv[0]), for when programFile
// has nothing better.
std::string startedAs();

}  // namespace os

#include "os/command_conventions.h"

namespace os {

// The shell expands wildcards before the program starts, a terminal stays
// when its program ends, and -h and --help are the only help.
bool asksForHelp(std::string_view) { return false; }

std::vector<std::string> namesMatching(const std::string& typed) { return {typed}; }

UsersShell usersShell() { return UsersShell::Posix; }

bool consoleClosesWithProgram() { return false; }

void waitForKeyOnConsole(std::string_view) {}

}  // namespace os

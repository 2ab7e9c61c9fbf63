#include "os/command_conventions.h"

namespace os {

// A terminal stays when its program ends.
bool consoleClosesWithProgram() { return false; }

void waitForKeyOnConsole(std::string_view) {}

}  // namespace os

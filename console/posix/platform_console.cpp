/*
 * Gives the caller ownership of the controlling terminal's device, or nullptr.
 */
#include "console/console_device.h"
#include "console/posix/terminal_device.h"

namespace console {

std::unique_ptr<ConsoleDevice> openPlatformConsole() { return TerminalDevice::forControllingTerminal(); }

}  // namespace console

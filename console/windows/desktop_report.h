#pragma once
// The run-time error report where the user has a desktop: the system's own
// message box, over the console window, which stays as it is beneath it.

#include <string_view>

namespace console::windows {

// Shows `text` in a message box with the stop sign, an OK button and the
// system's default caption, modal to the whole system, and returns once it
// is dismissed: true. False, showing nothing, where no desktop is there to
// show it on (a service's or a remote shell's session without one, a
// system without a display), and the console's own box stands in for it.
bool showReportOnDesktop(std::u32string_view text);

}  // namespace console::windows

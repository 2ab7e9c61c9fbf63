#pragma once
// What a descriptor is, as far as the writers of the programs must know.

namespace os {

// True when `fd` is a terminal (a console window on Windows): the one device that a person reads as the
// bytes come, so that each piece must go out at once.
bool isTerminal(int fd);

}  // namespace os

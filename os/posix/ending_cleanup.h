#pragma once
// The hidden names of new files that a signal ending the program removes
// (posix/signals.cpp), noted by the staging while each exists.

#include <string>

namespace os {

// Call with the signals held (a handler must find the entry whole); at most
// four names at once, which is more than a run stages.
void noteLeftover(int folder, const std::string& name);
void forgetLeftover(int folder, const std::string& name);

}  // namespace os

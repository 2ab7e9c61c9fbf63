#pragma once
// What ends a run before it is through: a failure (RunError), or a stop that
// the user or the system asked for (the console's ConsoleStop, and Stopped
// where no console is). Each leaves the conversion as an exception of this
// family, the document's whole blocks going out on the way, and is caught
// where its mode reports it. Anything else thrown is a fault of the program:
// nothing catches it, and it ends the program through std::terminate, which
// puts the terminal back first.

#include <exception>

namespace errors {

class RunEnd : public std::exception {};

// A stop noted by a signal (SIGINT, SIGTERM, a hang-up; os/stop.h), acted on
// where no console takes it: the command-line mode ends its batch with it.
class Stopped final : public RunEnd {
public:
    const char* what() const noexcept override;
};

}  // namespace errors

#pragma once
// Where both programs begin: the one place that knows both modes.

#include "run/program.h"

namespace programs {

// With arguments, the command-line mode (command_line/command_line_mode.h),
// which needs no terminal; without, the dialogue on the console. Either way
// the program ends here with the mode's exit code.
[[noreturn]] void start(int argc, char** argv, const run::Program& program);

}  // namespace programs

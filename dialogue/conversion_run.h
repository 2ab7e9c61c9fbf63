#pragma once
// The dialogue: a program run without arguments, its whole life on the
// console, the same for both programs.

#include <string_view>

#include "console/console.h"
#include "run/program.h"

namespace dialogue {

// Which standard streams are the console's own terminal. An empty name then
// means the list typed into the console window, or the document shown in it,
// instead of the stream itself.
struct ConsoleStreams {
    bool input = false;
    bool output = false;
};

// Runs the dialogue and the conversion on `console` and returns the exit
// code: 0 after a full run, 255 after a break or a closed window, otherwise
// the RunError code (after the report has been shown and dismissed, and the
// same line written to standard error). The console is closed on return.
// With `namePlace`, a failure in the list's contents puts its place in front
// of the line on standard error ("list.txt:2:3: Runtime error 106 at
// 0001:0011."), as editors and build tools read it; the report box is the
// same either way.
int runConversion(console::Console& console, const run::Program& program, ConsoleStreams streams = {},
                  bool namePlace = false);

// The program run without arguments: the console on the controlling
// terminal, the dialogue, and the end of the program with the run's exit
// code. Without a terminal that can show it, a message and exit code 1.
[[noreturn]] void runDialogue(const run::Program& program);

}  // namespace dialogue

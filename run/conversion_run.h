#pragma once
// ConversionRun: the whole life of one program run, shared by both programs.

#include <string_view>

#include "console/console.h"
#include "kml/document_writer.h"

namespace run {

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
int runConversion(console::Console& console, const kml::DocumentWriter& document,
                  std::u32string_view countLabel, ConsoleStreams streams = {});

// The programs' entry: the console on the controlling terminal, the run, and
// the end of the program with the run's exit code.
[[noreturn]] void runProgram(int argc, char** argv, const kml::DocumentWriter& document,
                             std::u32string_view countLabel);

}  // namespace run

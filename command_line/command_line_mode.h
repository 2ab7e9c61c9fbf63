#pragma once
// The programs run from a script, a Makefile, a scheduler or another program:
// the lists and options on the command line, no terminal needed or touched,
// each document complete or absent, every failure one line on standard error
// that names its place. The conversion is the loop the dialogue runs too
// (run/convert_list.h), and so are the waits (run/stop_waiting.h).

#include "run/program.h"

namespace command_line {

// Reads the arguments after argv[0], converts each list in turn into
// `program`'s document and returns the exit status: 0 when all converted,
// else the code of the first that failed; 64 for arguments that cannot be
// used; 255 when stopped by SIGINT, SIGTERM or a hang-up.
int runCommandLine(int argc, char** argv, const run::Program& program);

}  // namespace command_line

#include "programs/start.h"

#include <cstdlib>

#include "command_line/command_line_mode.h"
#include "dialogue/conversion_run.h"
#include "os/standard_streams.h"

namespace programs {

void start(int argc, char** argv, const run::Program& program) {
    // Before anything is opened, in either mode: no file of the program's
    // may become a standard stream.
    os::openMissingStandardStreams();
    if (argc > 1) std::_Exit(command_line::runCommandLine(argc, argv, program));
    dialogue::runDialogue(program);
}

}  // namespace programs

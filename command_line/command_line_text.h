#pragma once
// What the command-line mode says about its own use: the usage error, the
// help and the version. In the user's language through the catalogue.

#include <string>
#include <string_view>

#include "command_line/command_line.h"
#include "run/program.h"

namespace command_line {

// Two lines: what is wrong, then where to find the help.
std::string usageErrorText(const run::Program& program, const UsageError& error);

std::string helpText(const run::Program& program);
std::string versionText(const run::Program& program);

}  // namespace command_line

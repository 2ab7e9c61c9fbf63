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

// The warnings, one a line, for the styles asked that the documents of
// `documentName`'s format or of the program's shape cannot carry; "" for none.
std::string unusedStyleWarnings(const run::Program& program, const ConversionRequest& request,
                                std::string_view documentName);

std::string helpText(const run::Program& program);
std::string versionText(const run::Program& program);

}  // namespace command_line

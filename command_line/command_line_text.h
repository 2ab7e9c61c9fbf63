#pragma once
// What the command-line mode says about its own use: the usage error, the
// help and the version. In the user's language through the catalogue.

#include <string>
#include <string_view>

#include "command_line/command_line.h"

namespace command_line {

// The exit status of arguments that cannot be used (the system's EX_USAGE).
inline constexpr int kUsageCode = 64;

// Which program is speaking: its name and what its document holds.
struct ProgramIdentity {
    std::string_view name;  // "dotsmith"
    bool lineString;        // true: one line string through the records
};

// Two lines: what is wrong, then where to find the help.
std::string usageErrorText(const ProgramIdentity& program, const UsageError& error);

std::string helpText(const ProgramIdentity& program);
std::string versionText(const ProgramIdentity& program);

}  // namespace command_line

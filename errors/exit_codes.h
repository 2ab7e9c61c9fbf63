#pragma once
// The program's exit statuses of its own. A run that fails ends with its
// RunError's code instead (errors/run_error.h: 2, 5, 106, ..., or the
// system's error number), the same code the report names.

namespace errors {

// Every list converted, the help or the version written; the dialogue run
// to its end.
inline constexpr int kExitSuccess = 0;
// The dialogue cannot be shown: no terminal, or one that cannot place its
// cursor.
inline constexpr int kExitNoConsole = 1;
// Arguments that cannot be used: the system's EX_USAGE (sysexits.h).
inline constexpr int kExitUsage = 64;
// A stop: the break key, a closed window, SIGINT, SIGTERM or a hang-up.
inline constexpr int kExitStopped = 255;

}  // namespace errors

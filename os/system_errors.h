#pragma once
// The system's error numbers as the programs report them. Each platform has
// its own numbers (errno on POSIX, GetLastError on Windows); the few that
// the code itself must name are here as constants of the platform.

#include <string>

namespace os {

extern const int kErrorNotFound;     // no such file
extern const int kErrorIsDirectory;  // a directory where a file was named
extern const int kErrorExists;       // a new file's name is taken
extern const int kErrorWouldWait;    // a wait gave up on a stalled pipe
extern const int kErrorNoReader;     // a FIFO that nobody reads yet
extern const int kErrorNoSpace;      // the disk is full
extern const int kErrorCannotSeek;   // a destination that cannot be written over (a pipe, a device)
extern const int kErrorTooLarge;     // a file past the size its format or the system allows
extern const int kErrorInputOutput;  // a failure of the medium, with no reason of its own
extern const int kErrorNoMemory;     // memory ran out
extern const int kErrorUnsupported;  // a feature this build or system lacks

// A failure that only means the medium is out of room: a full disk, a file
// at its size limit, a spent quota.
bool isNoRoom(int systemError);

// Maps a system error from opening, reading, writing or closing a file to the
// numbers the users are told: 2 file not found, 3 path not found, 4 too many
// open files, 5 access denied (Windows's own numbers for these); any other
// keeps its number. `path`, when given, tells a missing file (2) from a
// missing or non-directory component of its path (3) where the system's
// number does not.
int fileErrorCode(int systemError, const char* path);

// The system error that a report's code stands for when the failure kept
// none: the number behind 2, 3, 4, 5 and the full disk's 101.
int errorBehindCode(int code);

// What the system says about an error, in one line without a final period.
std::string systemErrorText(int systemError);

}  // namespace os

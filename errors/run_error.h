#pragma once
// The one way any part of a conversion stops on a failure: a RunError thrown
// where the failure is met, with its code and the site that names the step,
// travels up the road of the list to the mode, which reports it (the
// dialogue's report box and its line on standard error, the command line's
// error line) and ends with the code as its exit status; the command line
// first converts its other lists and ends with the code of the first that
// failed.

#include <cstdint>

#include "errors/run_end.h"

namespace errors {

// The numbers the system documents for its users' most common file
// failures; any other failure keeps the operating system's own number.
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;  // a directory on the path is missing or is not one
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;

// Run-time error codes other than the operating system's own numbers.
inline constexpr int kShortWrite = 101;      // fewer bytes written than given (disk full)
inline constexpr int kBadNumber = 106;       // a token is not a valid number
inline constexpr int kRealOverflow = 205;    // magnitude too large for a six-byte real
inline constexpr int kNotTransformed = 207;  // a point has no place in WGS 84 from the list's system
inline constexpr int kNameTooLong = 36;      // a name typed past what a line keeps

// The report's location "%04X:%04X" names the failing operation: the high
// half is the unit (1 source, 2 result, 3 console), the low half the step.
enum class FailSite : std::uint32_t {
    SourceOpen = 0x0001'0001,
    SourceRead = 0x0001'0002,
    SourceClose = 0x0001'0003,
    SourceInteger = 0x0001'0010,   // an id token is malformed
    SourceReal = 0x0001'0011,      // an angle token is malformed or out of range
    SourceStore = 0x0001'0012,     // an angle read is too large to store
    SourceCompose = 0x0001'0013,   // a composed angle is too large to store
    SourceCutShort = 0x0001'0014,  // the list ends inside a record
    SourceTransform = 0x0001'0015, // a point cannot be transformed to WGS 84
    SourceHeightLine = 0x0001'0016,   // a record's line ends before its height
    SourceHeightTooLarge = 0x0001'0017,  // a height has no text every document takes
    // A delimited list's rows:
    SourceCells = 0x0001'0020,     // a row holds too few cells for its columns
    SourceQuote = 0x0001'0021,     // a quoted cell is not closed
    SourceHeader = 0x0001'0022,    // the header names no coordinate column
    SourceAngle = 0x0001'0023,     // an angle cell's letter or parts do not fit its axis
    SourceText = 0x0001'0024,      // a name or a cell is no text of the locale's character set
    SourceColourColumn = 0x0001'0025,  // the list has no column that --color-by names
    ResultCreate = 0x0002'0001,
    ResultWrite = 0x0002'0002,
    ResultClose = 0x0002'0003,
    ResultIsSource = 0x0002'0004,  // the result names the open source
    ResultReplace = 0x0002'0005,   // the new document cannot take the old one's place
    ConsoleDevice = 0x0003'0001,   // the terminal failed under the console
};

class RunError final : public RunEnd {
public:
    RunError(int code, FailSite site, int systemError = 0) : code(code), site(site), systemError(systemError) {}
    const char* what() const noexcept override;

    int code;
    FailSite site;
    // The system's error behind a failure of the system (errno, or
    // GetLastError on Windows), for a message that names it; 0 for the
    // failures of the list's contents.
    int systemError;
};

// Maps a system error from opening, reading, writing or closing a file to the
// numbers the system documents for its users: 2 file not found, 3 path not
// found, 4 too many open files, 5 access denied; any other keeps its number
// (os::fileErrorCode, per platform). `path` is consulted only to tell a
// missing file (2) from a missing or non-directory component of its path
// (3); pass nullptr when there is none.
int systemErrorCode(int systemError, const char* path);

[[noreturn]] inline void fail(int code, FailSite site) { throw RunError{code, site}; }

// A failure of the system at `site`: the code mapped from the system's error
// as above, the error itself kept beside it.
[[noreturn]] inline void failSystem(int systemError, const char* path, FailSite site) {
    throw RunError{systemErrorCode(systemError, path), site, systemError};
}

}  // namespace errors

#pragma once
// Standard input, output and error as a careful program keeps them.

#include <string_view>

namespace os {

inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// Opens each of descriptors 0, 1 and 2 that the program was started without
// on the null device (0 for reading, 1 and 2 for writing), so that no file
// the program opens later takes the number of a standard stream and is read
// or written as one. On Windows the three are also put in binary mode: a
// list and a document are bytes, never text to translate. On POSIX it also
// notes the descriptors the program was started with, the only ones that a
// name such as /dev/fd/N means (file_names.h).
void openMissingStandardStreams();

// The width in columns of the terminal on `fd`; 0 when unknown.
int terminalColumns(int fd);

// Writes a text for the user (help, version, a message; UTF-8 on Windows)
// whole to `fd`: where that is a console of Windows, through the console's
// wide-character output, so that Cyrillic reads right whatever the
// console's code page; everywhere else its bytes, as writeAll writes them.
// 0, or the system's error.
int writeUserText(int fd, std::string_view text);

// Writes the whole text to standard error, as writeUserText. There is
// nowhere left to tell of a failure to do so, so it is given up.
void writeStandardError(std::string_view text);

}  // namespace os

#pragma once
// Where in a list a failure or a warning lies, as both modes show it in
// front of what they say on standard error ("points.txt:17:9"), the form
// that editors and build tools read.

#include <cstdint>
#include <string>
#include <string_view>

#include "errors/run_error.h"

namespace run {

// Whether a failure at `site` lies in the list's contents, so that the
// reader's place of the token names where.
bool failedInTheList(errors::FailSite site);

// A byte that may not be shown as it is, as "\x1B".
void appendEscapedByte(std::string& out, unsigned char byte);

// A file's name as a message shows it: control bytes, which could move the
// cursor or retitle the terminal, escaped as \xHH; every other byte as it is,
// so that names in Cyrillic stay readable.
std::string escapedName(std::string_view name);

// `shownName` (a name as escapedName shows it, or the mode's words for
// standard input), a colon and the line, then a colon and the column unless
// it is 0.
std::string placeText(std::string_view shownName, std::uint64_t line, std::uint64_t column);

}  // namespace run

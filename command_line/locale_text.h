#pragma once
// Text from the command line as the documents hold it: arguments come in the
// locale's character set (LC_CTYPE, set up by setUpMessages), and every
// document is UTF-8.

#include <optional>
#include <string>
#include <string_view>

namespace command_line {

// `bytes` in the locale's character set as UTF-8. Nothing when a sequence is
// no character of that set, or a character is a control character (no XML
// document may hold most of them, and none belongs in a name).
std::optional<std::string> utf8FromLocale(std::string_view bytes);

}  // namespace command_line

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

// A delimited list's cell in the locale's character set, appended to `out`
// as UTF-8 that a document can hold (source::TextDecoder): false when it is
// no text of that set, or holds what no document may (a control character;
// in a name, a line break or a tab too).
bool listTextFromLocale(std::string_view bytes, std::string& out, bool name);

}  // namespace command_line

#pragma once
// Text from the command line as the documents hold it: arguments come in the
// locale's character set (LC_CTYPE, set up by setUpMessages), and every
// document is UTF-8.

#include <optional>
#include <string>
#include <string_view>

namespace command_line {

// `bytes` in the locale's character set as UTF-8 (os/locale_text.h). Nothing
// when a sequence is no character of that set, or the text is none that a
// document may hold (text/document_text.h): a control character, a
// surrogate, a noncharacter, or no strict UTF-8.
std::optional<std::string> utf8FromLocale(std::string_view bytes);

}  // namespace command_line

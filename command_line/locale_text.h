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

// A delimited list's cell in the locale's character set, appended to `out`
// as UTF-8 that a document can hold (source::TextDecoder): false when it is
// no text of that set, or no document text (text/document_text.h).
bool listTextFromLocale(std::string_view bytes, std::string& out);

}  // namespace command_line

#pragma once
// An argument's text as UTF-8, whatever the platform gives its programs.

#include <optional>
#include <string>
#include <string_view>

namespace os {

// `bytes` of an argument as UTF-8: on POSIX from the locale's character set
// (LC_CTYPE, or the set a locale that is not installed names), through
// iconv, except that UTF-8, the C locale's ASCII and a set iconv does not
// know are taken for UTF-8, as the dialogue takes them; on Windows the
// arguments are UTF-8 already (programArguments), and only checked to be.
// Nothing when a sequence is no character of a converted set. UTF-8 taken as
// it is still needs checking (text/document_text.h), as does what iconv
// gives: it passes on sequences that are no character.
std::optional<std::string> utf8FromLocale(std::string_view bytes);

}  // namespace os

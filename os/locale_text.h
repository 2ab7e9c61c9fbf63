#pragma once
// An argument's text as UTF-8, whatever the platform gives its programs.

#include <optional>
#include <string>
#include <string_view>

namespace os {

// `bytes` of an argument as UTF-8: on POSIX from the locale's character set
// (LC_CTYPE), through iconv; on Windows the arguments are UTF-8 already
// (programArguments), and only checked to be. Nothing when a sequence is no
// character of that set.
std::optional<std::string> utf8FromLocale(std::string_view bytes);

}  // namespace os

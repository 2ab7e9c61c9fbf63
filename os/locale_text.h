#pragma once
// An argument's text as UTF-8, whatever the platform gives its programs;
// the user's languages for messages.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// The character set of LC_CTYPE (from LC_ALL, LC_CTYPE or LANG), the one the
// dialogue reads its keys in and the arguments come in: when the locale is
// not installed here, the set its name gives after the dot still says what
// the terminal sends. Empty when neither says. On Windows always "UTF-8":
// the arguments and the console are read in UTF-16 and handed on as UTF-8.
std::string localeCodeset();

// Whether a set's name is UTF-8, spelled in any case, with or without its
// dash: UTF-8, utf8.
bool namesUtf8(std::string_view codeset);

// `bytes` of an argument as UTF-8: on POSIX from the locale's character set
// (LC_CTYPE, or the set a locale that is not installed names), through
// iconv, except that UTF-8, the C locale's ASCII and a set iconv does not
// know are taken for UTF-8, as the dialogue takes them; on Windows the
// arguments are UTF-8 already (programArguments), and only checked to be.
// Nothing when a sequence is no character of a converted set. UTF-8 taken as
// it is still needs checking (text/document_text.h), as does what iconv
// gives: it passes on sequences that are no character.
std::optional<std::string> utf8FromLocale(std::string_view bytes);

// The user's languages for messages, the one wanted most first, each as a
// locale names it ("bg_BG", "bg"), as gettext chooses them: the first of
// LC_ALL, LC_MESSAGES and LANG that is set (on Windows, where none is, the
// user's language of the system's own texts, GetUserDefaultUILanguage), or
// in its place the list in LANGUAGE. Empty for the C locale, whose messages
// are the English ones.
std::vector<std::string> messageLanguages();

// The parts of it that are the platform's: an environment variable's value
// (UTF-8), nothing when it is not set; and the language of the system's own
// texts, for where the environment names none: on Windows the user's UI
// language ("bg-BG" given as "bg_BG"), on POSIX none (the C locale's).
std::optional<std::string> environmentVariable(const char* name);
std::string systemMessageLanguage();

}  // namespace os

#pragma once
// The messages of the command-line mode (usage, help, errors, warnings,
// progress) in English, translated through the system's message catalogues
// under the user's locale where the build has them (messages_catalogues.cpp;
// messages_english.cpp where it has none). The dialogue's own texts never
// pass through here.

#include <cstdarg>
#include <string>

namespace command_line {

// The catalogue's name: <locale dir>/<language>/LC_MESSAGES/coordinate-kml.mo
inline constexpr const char* kTextDomain = "coordinate-kml";

// Takes the user's language for messages and the character type that shows
// them, and nothing else of the locale: a number written into a document or
// a message must never take a decimal comma from it. Finds the catalogues
// beside the program (share/locale under its prefix, which the build tree
// mirrors) or else at the installed place.
void setUpMessages();

// The message in the user's language, or `english` itself when there is no
// translation.
const char* tr(const char* english);
// Marks a text for the catalogue where it is declared (a table), to be
// passed through tr where it is shown.
constexpr const char* trLater(const char* english) { return english; }
// The singular or plural form for `count`, by the language's own rule.
const char* trPlural(const char* singular, const char* plural, unsigned long count);

// printf into a string; the format comes from tr, so it may put the
// arguments in another order ("%2$s").
std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace command_line

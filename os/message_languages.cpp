// The user's languages for messages, the same rule on every platform.
#include "os/locale_text.h"

namespace os {
namespace {

// The C locale, whose messages are the English ones (C.UTF-8 is another
// locale: LANGUAGE still counts under it).
bool isPlainLocale(std::string_view name) { return name.empty() || name == "C" || name == "POSIX"; }

// "bg_BG.UTF-8@latin" as "bg_BG": the character set and variant are not the
// language.
std::string languageOf(std::string_view locale) {
    return std::string(locale.substr(0, locale.find_first_of(".@")));
}

}  // namespace

std::vector<std::string> messageLanguages() {
    std::string locale;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const std::optional<std::string> value = environmentVariable(variable); value && !value->empty()) {
            locale = *value;
            break;
        }
    }
    if (locale.empty()) locale = systemMessageLanguage();
    if (isPlainLocale(locale)) return {};
    // LANGUAGE, a list of languages by colons, takes the place of the
    // locale's own where the locale is not the C one, as gettext reads it:
    // "en" alone is English even under a Bulgarian locale.
    std::vector<std::string> languages;
    if (const std::optional<std::string> list = environmentVariable("LANGUAGE")) {
        std::string_view rest(*list);
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            if (std::string_view entry = rest.substr(0, colon); !entry.empty()) languages.push_back(languageOf(entry));
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    if (languages.empty()) languages.push_back(languageOf(locale));
    return languages;
}

}  // namespace os

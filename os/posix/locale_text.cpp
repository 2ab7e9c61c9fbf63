#include "os/locale_text.h"

#include <cerrno>
#include <cstdlib>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

namespace os {
namespace {

// The C and POSIX locales' set, under the names the C libraries give it.
bool namesAscii(std::string_view codeset) {
    return codeset == "ANSI_X3.4-1968" || codeset == "ASCII" || codeset == "US-ASCII";
}

}  // namespace

std::string localeCodeset() {
    if (const locale_t locale = newlocale(LC_CTYPE_MASK, "", locale_t(nullptr))) {
        std::string codeset = nl_langinfo_l(CODESET, locale);
        freelocale(locale);
        return codeset;
    }
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0') continue;
        const std::string_view name(value);
        const std::size_t dot = name.find('.');
        if (dot == std::string_view::npos) break;
        const std::string_view codeset = name.substr(dot + 1);
        return std::string(codeset.substr(0, codeset.find('@')));
    }
    return std::string();
}

std::optional<std::string> utf8FromLocale(std::string_view bytes) {
    // UTF-8 is taken as it is (the caller checks it strictly: iconv passes
    // on sequences that are no character). So are the C locale's ASCII, a
    // locale that is not installed and a set iconv does not know, which the
    // dialogue takes for UTF-8 too: a terminal nearly always sends UTF-8.
    const std::string codeset = localeCodeset();
    if (codeset.empty() || namesUtf8(codeset) || namesAscii(codeset)) return std::string(bytes);
    const iconv_t converter = iconv_open("UTF-8", codeset.c_str());
    if (converter == iconv_t(-1)) return std::string(bytes);
    std::string out;
    char* in = const_cast<char*>(bytes.data());  // iconv's type; it does not write there
    std::size_t inLeft = bytes.size();
    bool valid = true;
    while (inLeft != 0) {
        char piece[256];
        char* to = piece;
        std::size_t toLeft = sizeof piece;
        const std::size_t done = iconv(converter, &in, &inLeft, &to, &toLeft);
        out.append(piece, std::size_t(to - piece));
        if (done == std::size_t(-1) && errno != E2BIG) {
            valid = false;  // EILSEQ, or EINVAL: the argument ends inside a character
            break;
        }
    }
    iconv_close(converter);
    if (!valid) return std::nullopt;
    return out;
}

std::optional<std::string> environmentVariable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::string systemMessageLanguage() { return {}; }

}  // namespace os

// The locale's character set, through the C library's locale and iconv.
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <string>

#include "console/charset.h"

namespace console {
namespace {

// Builds a byte-to-character table by putting each of the 256 byte values through iconv. ofLocale
// finds a codeset name and passes it to named, which skips the probe for UTF-8, whatever its case,
// hyphens or underscores. A codeset that iconv doesn't know, or that fails a check, also ends as
// UTF-8.
bool namesUtf8(std::string_view codeset) {
    std::string plain;
    for (char c : codeset) {
        if (c != '-' && c != '_') plain.push_back(static_cast<char>(c | 0x20));
    }
    return plain == "utf8";
}

}  // namespace

Charset Charset::named(std::string_view codeset) {
    if (namesUtf8(codeset)) return utf8();
    const std::string name(codeset);
    const iconv_t convert = iconv_open("UTF-32LE", name.c_str());
    if (convert == reinterpret_cast<iconv_t>(-1)) return utf8();

    Charset set;
    set.utf8_ = false;
    bool usable = true;
    for (int byte = 0; byte < 256 && usable; ++byte) {
        char in = static_cast<char>(byte);
        unsigned char out[16];
        char* inAt = &in;
        char* outAt = reinterpret_cast<char*>(out);
        std::size_t inLeft = 1, outLeft = sizeof out;
        // Resets the conversion state, so that no byte is read in the light of the one before.
        iconv(convert, nullptr, nullptr, nullptr, nullptr);
        char32_t c = 0;
        if (iconv(convert, &inAt, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1)) {
            // A byte that only begins a character: not a single-byte set.
            if (errno == EINVAL) usable = false;
        } else if (sizeof out - outLeft == 4) {
            c = char32_t(out[0]) | char32_t(out[1]) << 8 | char32_t(out[2]) << 16 | char32_t(out[3]) << 24;
        }
        if (byte < 0x80) {
            usable = usable && c == char32_t(byte);
        } else {
            // A byte that iconv rejects stays 0 here; below 0x80 a mismatch rules out the whole
            // set.
            set.high_[byte - 0x80] = c;
        }
    }
    iconv_close(convert);
    // All 64 letters from U+0410 to U+044F must be in the upper half, or the set is refused.
    for (char32_t letter = U'А'; letter <= U'я' && usable; ++letter) {
        bool found = false;
        for (char32_t c : set.high_) found = found || c == letter;
        usable = found;
    }
    return usable ? set : utf8();
}

Charset Charset::ofLocale() {
    if (const locale_t locale = newlocale(LC_CTYPE_MASK, "", locale_t(nullptr))) {
        // Copied before freelocale, which may invalidate the returned string.
        const std::string codeset = nl_langinfo_l(CODESET, locale);
        freelocale(locale);
        return named(codeset);
    }
    // The locale is not installed here, yet its name still says what the
    // terminal sends and shows: language_TERRITORY.codeset@modifier.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0') continue;
        const std::string_view name(value);
        const std::size_t dot = name.find('.');
        // The first variable that is set decides, even without a codeset: LC_ALL=C gives UTF-8
        // whatever LANG says.
        if (dot == std::string_view::npos) break;
        const std::string_view codeset = name.substr(dot + 1);
        // From ru_RU.KOI8-R@mod this passes on KOI8-R.
        return named(codeset.substr(0, codeset.find('@')));
    }
    return utf8();
}

}  // namespace console

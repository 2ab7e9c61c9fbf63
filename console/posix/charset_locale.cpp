// The locale's character set, through the C library's locale and iconv.
#include <cerrno>
#include <iconv.h>
#include <string>

#include "console/charset.h"
#include "os/locale_text.h"

namespace console {

// Falls back to UTF-8 unless the codeset is a single-byte one that keeps ASCII in place and holds
// the Russian letters. Each byte is converted alone to fill the table for the upper half.
Charset Charset::named(std::string_view codeset) {
    if (os::namesUtf8(codeset)) return utf8();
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
        // Back to the initial shift state, so that one byte's conversion does not affect the next.
        iconv(convert, nullptr, nullptr, nullptr, nullptr);
        char32_t c = 0;
        if (iconv(convert, &inAt, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1)) {
            // A byte that only begins a character: not a single-byte set.
            if (errno == EINVAL) usable = false;
        } else if (sizeof out - outLeft == 4) {
            // Little-endian: KOI8-R's 0xC1 gives 30 04 00 00, so c is U+0430.
            c = char32_t(out[0]) | char32_t(out[1]) << 8 | char32_t(out[2]) << 16 | char32_t(out[3]) << 24;
        }
        if (byte < 0x80) {
            usable = usable && c == char32_t(byte);
        } else {
            // A byte the set leaves undefined (EILSEQ) is stored as 0 and does not refuse the set.
            set.high_[byte - 0x80] = c;
        }
    }
    iconv_close(convert);
    // U+0410 to U+044F, 64 letters; ISO-8859-1 has none of them and ends as UTF-8.
    for (char32_t letter = U'А'; letter <= U'я' && usable; ++letter) {
        bool found = false;
        for (char32_t c : set.high_) found = found || c == letter;
        usable = found;
    }
    return usable ? set : utf8();
}

Charset Charset::ofLocale() {
    const std::string codeset = os::localeCodeset();
    return codeset.empty() ? utf8() : named(codeset);
}

}  // namespace console

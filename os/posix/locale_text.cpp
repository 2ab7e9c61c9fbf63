#include "os/locale_text.h"

#include <cerrno>
#include <iconv.h>
#include <langinfo.h>

namespace os {

std::optional<std::string> utf8FromLocale(std::string_view bytes) {
    // Even UTF-8 goes through iconv, which refuses what is not UTF-8.
    const iconv_t converter = iconv_open("UTF-8", nl_langinfo(CODESET));
    if (converter == iconv_t(-1)) return std::nullopt;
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

}  // namespace os

#include "command_line/locale_text.h"

#include <cerrno>
#include <iconv.h>
#include <langinfo.h>

namespace command_line {
namespace {

bool holdsControl(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    return false;
}

}  // namespace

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
    if (!valid || holdsControl(out)) return std::nullopt;
    return out;
}

}  // namespace command_line

#include "command_line/messages.h"

#include <clocale>
#include <cstdio>
#include <libintl.h>
#include <string_view>
#include <sys/stat.h>

#include "os/program_file.h"

namespace command_line {
namespace {

bool isDirectory(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The catalogues' folder relative to the program's own, the same under any
// prefix: bin/../share/locale. The build puts its catalogues at that place
// too, so a program run from the build tree finds the ones built with it.
std::string catalogueFolder() {
    const std::string path = os::programFile();
    if (!path.empty()) {
        const std::string_view program(path);
        const std::size_t slash = program.rfind('/');
        if (slash != std::string_view::npos) {
            const std::string beside = std::string(program.substr(0, slash)) + "/" + COMMAND_LINE_LOCALE_FROM_BIN;
            if (isDirectory(beside)) return beside;
        }
    }
    return COMMAND_LINE_INSTALLED_LOCALE_DIR;
}

}  // namespace

void setUpMessages() {
    std::setlocale(LC_MESSAGES, "");
    std::setlocale(LC_CTYPE, "");
    // gettext turns the catalogue's UTF-8 into the character set that
    // LC_CTYPE names, so the messages suit the user's terminal.
    bindtextdomain(kTextDomain, catalogueFolder().c_str());
}

const char* tr(const char* english) { return dgettext(kTextDomain, english); }

const char* trPlural(const char* singular, const char* plural, unsigned long count) {
    return dngettext(kTextDomain, singular, plural, count);
}

std::string formatted(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    char small[256];
    const int length = std::vsnprintf(small, sizeof small, format, arguments);
    va_end(arguments);
    std::string text;
    if (length < 0) {
        va_end(again);
        return text;
    }
    if (std::size_t(length) < sizeof small) {
        text.assign(small, std::size_t(length));
    } else {
        text.resize(std::size_t(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(std::size_t(length));
    }
    va_end(again);
    return text;
}

}  // namespace command_line

// The messages through gettext's catalogues, where the system has gettext.
#include <clocale>
#include <libintl.h>
#include <string>
#include <string_view>

#include "command_line/messages.h"
#include "os/files.h"
#include "os/program_file.h"

namespace command_line {
namespace {

bool isDirectory(const std::string& path) {
    os::FileFacts facts;
    return os::factsOfName(path, true, facts) == 0 && facts.kind == os::FileKind::Directory;
}

// The catalogues' folder relative to the program's own, the same under any
// prefix: bin/../share/locale. The build puts its catalogues at that place
// too, so a program run from the build tree finds the ones built with it.
std::string catalogueFolder() {
    const std::string program = os::programFile();
    const std::size_t slash = program.rfind('/');
    if (slash != std::string::npos) {
        const std::string beside = program.substr(0, slash) + "/" + COMMAND_LINE_LOCALE_FROM_BIN;
        if (isDirectory(beside)) return beside;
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

}  // namespace command_line

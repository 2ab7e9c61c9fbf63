// The messages where the build has no message catalogues (Windows, whose
// system packages hold no gettext): English, whatever the locale.
#include "command_line/messages.h"

namespace command_line {

void setUpMessages() {}

const char* tr(const char* english) { return english; }

const char* trPlural(const char* singular, const char* plural, unsigned long count) {
    return count == 1 ? singular : plural;
}

}  // namespace command_line

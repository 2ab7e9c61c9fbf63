// The messages through the catalogues compiled into the program (Windows,
// whose system packages hold no gettext): the user's language chosen as
// gettext chooses it (os::messageLanguages), the texts those of the same
// po/ files. The messages are UTF-8, the programs' own text everywhere on
// Windows.
#include <optional>

#include "command_line/compiled_catalogue.h"
#include "command_line/messages.h"
#include "os/locale_text.h"

namespace command_line {
namespace {

std::optional<CompiledCatalogue>& chosen() {
    static std::optional<CompiledCatalogue> catalogue;
    return catalogue;
}

// The catalogue of `language` ("bg_BG" takes "bg_BG", else "bg").
const CompiledCatalogueData* catalogueOf(const std::string& language) {
    for (const std::string& name : {language, language.substr(0, language.find('_'))}) {
        for (std::size_t i = 0; i < kCompiledCatalogueCount; ++i)
            if (name == kCompiledCatalogues[i].language) return &kCompiledCatalogues[i];
    }
    return nullptr;
}

}  // namespace

void setUpMessages() {
    for (const std::string& language : os::messageLanguages()) {
        if (const CompiledCatalogueData* data = catalogueOf(language)) {
            chosen().emplace(*data);
            return;
        }
    }
}

const char* tr(const char* english) {
    const char* found = chosen() ? chosen()->find(english) : nullptr;
    return found != nullptr ? found : english;
}

const char* trPlural(const char* singular, const char* plural, unsigned long count) {
    const char* found = chosen() ? chosen()->findPlural(singular, plural, count) : nullptr;
    return found != nullptr ? found : count == 1 ? singular : plural;
}

}  // namespace command_line

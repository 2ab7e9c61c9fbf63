#include "command_line/list_warnings.h"

#include "numbers/number_text.h"
#include "command_line/error_line.h"
#include "command_line/messages.h"
#include "os/standard_streams.h"
#include "run/list_place.h"

namespace command_line {
namespace {

// The value as the document writes it, six decimals, whatever the locale.
std::string sixDecimals(numbers::SixByteReal value) {
    char text[numbers::kNumberTextCapacity];
    const char* end = numbers::formatFixed(text, value, 6);
    std::string_view shown(text, std::size_t(end - text));
    while (!shown.empty() && shown.front() == ' ') shown.remove_prefix(1);
    return std::string(shown);
}

}  // namespace

ListWarnings::ListWarnings(bool shown, std::string_view program, std::string_view listName, ProgressLine& progress)
    : shown_(shown), program_(program), listName_(listName), progress_(progress) {}

void ListWarnings::outOfRange(const numbers::SourceRecord& record, std::uint64_t line) {
    const long double lat = record.lat.toLongDouble();
    const long double lon = record.lon.toLongDouble();
    const std::string place = run::placeText(placeName(listName_), line, 0);
    if (lat < -90 || lat > 90) {
        // Swapped columns put a longitude where the latitude belongs; the
        // question only makes sense when the other value would fit there.
        const bool swapFits = lon >= -90 && lon <= 90;
        say(formatted(swapFits ? tr("%s: latitude %s is outside -90..90: are the columns swapped?")
                               : tr("%s: latitude %s is outside -90..90"),
                      place.c_str(), sixDecimals(record.lat).c_str()));
    }
    if (lon < -180 || lon > 180)
        say(formatted(tr("%s: longitude %s is outside -180..180"), place.c_str(), sixDecimals(record.lon).c_str()));
}

void ListWarnings::listEnded(std::uint64_t records, bool needsTwoPoints) {
    if (!shown_) return;
    const std::string name = placeName(listName_);
    if (given_ > std::uint64_t(kShownPerList)) {
        const std::uint64_t more = given_ - kShownPerList;
        given_ = kShownPerList;  // the count itself is no further warning
        progress_.clear();
        const std::string text =
            program_ + ": " +
            formatted(trPlural("%s: %llu more warning", "%s: %llu more warnings", more), name.c_str(),
                      (unsigned long long)more) +
            "\n";
        os::writeStandardError(text);
    }
    if (needsTwoPoints && records < 2)
        say(formatted(trPlural("%s: the list has %llu point, and a line string needs two",
                               "%s: the list has %llu points, and a line string needs two", records),
                      name.c_str(), (unsigned long long)records));
}

void ListWarnings::say(const std::string& text) {
    if (++given_ > std::uint64_t(kShownPerList)) return;
    progress_.clear();
    const std::string line = program_ + ": " + text + "\n";
    os::writeStandardError(line);
}

}  // namespace command_line

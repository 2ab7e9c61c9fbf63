#include "command_line/list_warnings.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "numbers/number_text.h"
#include "command_line/error_line.h"
#include "command_line/messages.h"
#include "os/standard_streams.h"
#include "run/list_place.h"

namespace command_line {
namespace {

// The value as the document writes it, six decimals, whatever the locale;
// with `decimals` more where a value just outside the range would round onto
// its bound there.
std::string fixedText(numbers::SixByteReal value, int decimals) {
    char text[numbers::kNumberTextCapacity];
    const char* end = numbers::formatFixed(text, value, decimals);
    std::string_view shown(text, std::size_t(end - text));
    while (!shown.empty() && shown.front() == ' ') shown.remove_prefix(1);
    return std::string(shown);
}

// A value outside a range (-90..90, -180..180, or a side of a system's area
// of use) as a warning shows it: with six decimals, or with as many more as
// it takes for the text itself to lie outside by the range's own rule
// (`inside`, on the value the text stands for), so that 90.0000001 is not
// said to be "90.000000". The held value has 40 significant bits, a step of
// 2^-32 (about 2.3E-10) at 180, so ten decimals always do; formatFixed takes
// up to 18.
template <typename Inside>
std::string shownOutside(numbers::SixByteReal value, Inside inside) {
    constexpr int kDocumentDecimals = 6;
    constexpr int kMostDecimals = 18;
    for (int decimals = kDocumentDecimals;; ++decimals) {
        std::string text = fixedText(value, decimals);
        double shown = 0;
        std::from_chars(text.data(), text.data() + text.size(), shown);
        if (!inside(shown) || decimals == kMostDecimals) return text;
    }
}

std::string shownOutside(numbers::SixByteReal value, int bound) {
    return shownOutside(value, [bound](double v) { return v >= -bound && v <= bound; });
}

// How much of an area's name a warning shows, in characters.
constexpr std::size_t kLongestAreaName = 60;

// The area's first phrase: "Bulgaria - onshore." is "Bulgaria - onshore",
// and the list of the countries of Europe is "Europe - European Union (EU)
// countries and candidates"; one longer than kLongestAreaName characters is
// cut after a word, with "...". Control bytes escaped.
std::string shownAreaName(std::string_view area) {
    area = area.substr(0, std::min({area.find(". "), area.find(':'), area.find(';'), area.size()}));
    if (area.ends_with('.')) area.remove_suffix(1);
    std::size_t characters = 0, lastSpace = std::string_view::npos, at = 0;
    for (; at < area.size(); ++at) {
        if ((static_cast<unsigned char>(area[at]) & 0xC0) == 0x80) continue;  // inside a UTF-8 character
        if (characters == kLongestAreaName) break;
        if (area[at] == ' ') lastSpace = at;
        ++characters;
    }
    if (at == area.size()) return run::escapedName(area);
    std::string_view cut = area.substr(0, lastSpace != std::string_view::npos ? lastSpace : at);
    while (!cut.empty() && (cut.back() == ',' || cut.back() == ' ')) cut.remove_suffix(1);
    return run::escapedName(cut) + "...";
}

}  // namespace

ListWarnings::ListWarnings(bool shown, std::string_view program, std::string_view listName, ProgressLine& progress)
    : shown_(shown), program_(program), listName_(listName), progress_(progress) {}

void ListWarnings::outOfRange(const numbers::SourceRecord& record, std::uint64_t line) {
    const std::string place = run::placeText(placeName(listName_), line, 0);
    if (!latitudeInside(record.lat.value())) {
        // Swapped columns put a longitude where the latitude belongs; the
        // question only makes sense when the other value would fit there.
        const bool swapFits = latitudeInside(record.lon.value());
        say(place, formatted(swapFits ? tr("latitude %s is outside -90..90: are the columns swapped?")
                                      : tr("latitude %s is outside -90..90"),
                             shownOutside(record.lat.value(), 90).c_str()));
    }
    if (!longitudeInside(record.lon.value()))
        say(place, formatted(tr("longitude %s is outside -180..180"), shownOutside(record.lon.value(), 180).c_str()));
}

void ListWarnings::outsideArea(const numbers::SourceRecord& record, std::uint64_t line) {
    if (!shown_ || area_ == nullptr) return;
    // The value that lies outside with the decimals that show it; the other
    // as the document writes it.
    const crs::AreaOfUse& area = *area_;
    const auto held = [](numbers::SixByteReal value) { return double(value.toLongDouble()); };
    const numbers::SixByteReal latValue = record.lat.value(), lonValue = record.lon.value();
    const std::string lat = area.holdsLatitude(held(latValue))
                                ? fixedText(latValue, 6)
                                : shownOutside(latValue, [&area](double v) { return area.holdsLatitude(v); });
    const std::string lon = area.holdsLongitude(held(lonValue))
                                ? fixedText(lonValue, 6)
                                : shownOutside(lonValue, [&area](double v) { return area.holdsLongitude(v); });
    const std::string name = shownAreaName(area.name);
    const std::string place = run::placeText(placeName(listName_), line, 0);
    if (name.empty()) {
        say(place, formatted(tr("latitude %s, longitude %s lies outside the area of use of %s"), lat.c_str(),
                             lon.c_str(), systemName_.c_str()));
    } else {
        say(place, formatted(tr("latitude %s, longitude %s lies outside the area of use of %s (%s)"),
                             lat.c_str(), lon.c_str(), systemName_.c_str(), name.c_str()));
    }
}

namespace {

// The numbers a record holds in each form: the id and two angles of one,
// two or three parts, and a height when there are heights.
int numbersPerRecord(int form, bool heights) { return 1 + 2 * form + (heights ? 1 : 0); }

int formNumber(source::AngleForm form) {
    switch (form) {
    case source::AngleForm::DecimalDegrees: return 1;
    case source::AngleForm::DegreesDecimalMinutes: return 2;
    case source::AngleForm::DegreesMinutesSeconds: break;
    }
    return 3;
}

}  // namespace

void ListWarnings::firstLines(const source::SourceReader::FirstLines& lines, source::AngleForm form, bool heights,
                              bool otherForms) {
    if (!shown_ || lines.lines == 0) return;
    const int count = lines.tokens[0];
    for (int i = 1; i < lines.lines; ++i)
        if (lines.tokens[i] != count) return;  // records that span lines, or no pattern at all
    if (count == numbersPerRecord(formNumber(form), heights)) return;
    // The counts of the forms with and without heights are 3 to 8, each
    // another form's: the one that fits is never in doubt.
    for (const bool withHeights : {heights, !heights}) {
        for (int other = 1; other <= (otherForms ? 3 : 1); ++other) {
            if (numbersPerRecord(other, withHeights) != count) continue;
            const std::string place = run::placeText(placeName(listName_), lines.firstLine, 0);
            if (withHeights == heights) {
                say(place, formatted(tr("%d numbers on the line, as form %d writes them: is it -f %d?"), count,
                                     other, other));
            } else if (withHeights) {
                say(place, formatted(tr("%d numbers on the line, as form %d writes them with heights: is it -f %d -z?"),
                                     count, other, other));
            } else {
                say(place, formatted(tr("%d numbers on the line, as form %d writes them without heights: is it -f %d "
                                        "without -z?"),
                                     count, other, other));
            }
            return;
        }
    }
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
        say({}, formatted(trPlural("%s: the list has %llu point, and a line string needs two",
                                   "%s: the list has %llu points, and a line string needs two", records),
                          name.c_str(), (unsigned long long)records));
}

void ListWarnings::say(const std::string& place, const std::string& text) {
    if (++given_ > std::uint64_t(kShownPerList)) return;
    progress_.clear();
    // A place goes first, as in an error line, for the editors.
    const std::string line = (place.empty() ? program_ : place + ": " + program_) + ": " + text + "\n";
    os::writeStandardError(line);
}

}  // namespace command_line

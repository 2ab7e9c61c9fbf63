#include "command_line/list_warnings.h"

#include <algorithm>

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

// A value outside -bound..bound as a warning shows it: with six decimals,
// or with as many more as it takes for the text itself to lie outside, so
// that 90.0000001 is not said to be "90.000000". The held value has 40
// significant bits, a step of 2^-32 (about 2.3E-10) at 180, so ten decimals
// always do; formatFixed takes up to 18.
std::string shownOutside(numbers::SixByteReal value, int bound) {
    constexpr int kDocumentDecimals = 6;
    constexpr int kMostDecimals = 18;
    const std::string boundText = std::to_string(bound) + ".";
    for (int decimals = kDocumentDecimals;; ++decimals) {
        std::string text = fixedText(value, decimals);
        std::string_view size(text);
        if (!size.empty() && size.front() == '-') size.remove_prefix(1);
        const bool onTheBound = size == boundText + std::string(std::size_t(decimals), '0');
        if (!onTheBound || decimals == kMostDecimals) return text;
    }
}

}  // namespace

ListWarnings::ListWarnings(bool shown, std::string_view program, std::string_view listName, ProgressLine& progress)
    : shown_(shown), program_(program), listName_(listName), progress_(progress) {}

void ListWarnings::outOfRange(const numbers::SourceRecord& record, std::uint64_t line) {
    const std::string place = run::placeText(placeName(listName_), line, 0);
    if (!latitudeInside(record.lat)) {
        // Swapped columns put a longitude where the latitude belongs; the
        // question only makes sense when the other value would fit there.
        const bool swapFits = latitudeInside(record.lon);
        say(place, formatted(swapFits ? tr("latitude %s is outside -90..90: are the columns swapped?")
                                      : tr("latitude %s is outside -90..90"),
                             shownOutside(record.lat, 90).c_str()));
    }
    if (!longitudeInside(record.lon))
        say(place, formatted(tr("longitude %s is outside -180..180"), shownOutside(record.lon, 180).c_str()));
}

void ListWarnings::outsideArea(const numbers::SourceRecord& record, std::uint64_t line) {
    if (!shown_ || area_ == nullptr) return;
    // The area's first phrase: "Bulgaria - onshore." is "Bulgaria -
    // onshore", and the list of the countries of Europe is "Europe -
    // European Union (EU) countries and candidates".
    std::string_view area = area_->name;
    area = area.substr(0, std::min({area.find(". "), area.find(':'), area.find(';'), area.size()}));
    if (area.ends_with('.')) area.remove_suffix(1);
    say(run::placeText(placeName(listName_), line, 0),
        formatted(tr("latitude %s, longitude %s lies outside the area of use of %s (%s)"),
                  fixedText(record.lat, 6).c_str(), fixedText(record.lon, 6).c_str(), systemName_.c_str(),
                  std::string(area).c_str()));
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

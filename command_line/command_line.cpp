/*
 * Turns a program's arguments into one Command: a conversion request, a call for help or the
 * version, or a usage error. A table declares each option with its spelling, help words and a
 * function that takes its value into the request; the parser finds the row, picks out the value
 * and calls that function. An empty result lets parsing go on, while a Command ends it at once, so
 * the leftmost decision wins. Checks that need the whole request come last. The functions that
 * derive a document's name and format from a list's name serve those checks and other callers.
 */
#include "command_line/command_line.h"

#include "os/files.h"
#include "os/program_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>
#include <cstdint>
#include <string>
#include <string_view>

#include "command_line/messages.h"
#include "documents/formats.h"

namespace command_line {
namespace {

using documents::DocumentFormat;
using source::AngleForm;
using Outcome = std::optional<Command>;

// The angle forms, as the dialogue's keys name them, with the record each
// one reads.
struct FormSpelling {
    // Compared whole with the value of -f, so it must stay exactly what the user types.
    std::string_view key;
    AngleForm form;
    // The order of the numbers in one record, shown beside the key in the help; applyForm does not
    // use it.
    std::string_view record;
};

// The help's choices and applyForm both walk this table, so a form added here is listed and
// accepted together. The array's size must be raised with it.
constexpr std::array<FormSpelling, 3> kForms = {{
    {"1", AngleForm::DecimalDegrees, "id lat lon"},
    {"2", AngleForm::DegreesDecimalMinutes, "id latD latM lonD lonM"},
    {"3", AngleForm::DegreesMinutesSeconds, "id latD latM latS lonD lonM lonS"},
}};

// The default is found by comparing with a freshly built request, so the help follows the
// initializer in ConversionRequest. With DecimalDegrees there, key "1" is the one marked.
std::vector<OptionChoice> formChoices() {
    std::vector<OptionChoice> choices;
    for (const FormSpelling& spelling : kForms)
        choices.push_back({std::string(spelling.key), std::string(spelling.record),
                           spelling.form == ConversionRequest{}.form});
    return choices;
}

// The formats as the table of formats lists them: -t's name and the
// extensions that choose each without -t.
std::vector<OptionChoice> formatChoices() {
    // A first pass finds the longest title, because the padding of each row depends on all of
    // them.
    std::size_t titleWidth = 0;
    for (const documents::FormatFacts& facts : documents::formats()) titleWidth = std::max(titleWidth, facts.title.size());
    std::vector<OptionChoice> choices;
    for (const documents::FormatFacts& facts : documents::formats()) {
        // "GeoJSON  .geojson .json": the titles in a column of their own.
        std::string meaning(facts.title);
        // Pads with blanks to the widest title plus two. If the widest has 7 characters, each
        // extension list starts at offset 9.
        meaning.resize(titleWidth + 2, ' ');
        for (const std::string_view extension : facts.extensions)
            if (!extension.empty()) meaning += std::string(extension) + " ";
        // Drops the blank left after the last extension. The string cannot be empty here, since
        // the resize above made it at least two characters long.
        meaning.pop_back();
        choices.push_back({std::string(facts.name), meaning, &facts == &documents::formats().front()});
    }
    // The default was marked by address: the first row of the table of formats is it, so
    // reordering that table changes what the help calls the default.
    return choices;
}

// Returns 0 to 15, or -1 for a character that is no hexadecimal digit; the caller must test for -1
// before combining two digits.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// RRGGBB or RRGGBBAA, hexadecimal digits of either case, red first as the
// web writes colours, and with the web's "#" in front or without it. (KML's
// own aabbggrr order is the document's business, never the user's.)
std::optional<documents::Colour> colourNamed(std::string_view value) {
    // One "#" at most is removed, so "##FF8000" keeps seven characters and fails the length test.
    if (value.starts_with('#')) value.remove_prefix(1);
    // Both accepted lengths are even, which is what lets the loop below read value[i + 1] without
    // running past the end.
    if (value.size() != 6 && value.size() != 8) return std::nullopt;
    // The fourth byte starts at 0xFF, so six digits give a fully opaque colour.
    std::array<std::uint8_t, 4> bytes = {0, 0, 0, 0xFF};
    for (std::size_t i = 0; i < value.size(); i += 2) {
        const int high = hexDigit(value[i]);
        const int low = hexDigit(value[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // Each pair fills one byte: in "FF8000" the pair at i = 2 is "80", so bytes[1] becomes 8 *
        // 16 + 0 = 128, and the whole colour is 255, 128, 0 with opacity 255.
        bytes[i / 2] = std::uint8_t(high * 16 + low);
    }
    // The last member records whether the opacity was written, which the bytes alone cannot tell:
    // "FF8000" and "FF8000FF" give the same four.
    return documents::Colour{bytes[0], bytes[1], bytes[2], bytes[3], value.size() == 8};
}

// A line's width in whole pixels; past 100 it is surely a slip.
constexpr int kWidestLine = 100;

// Accepts 1 to 100 in plain digits. Zero is never returned, because a width of 0 in the request
// means that none was given.
std::optional<int> widthNamed(std::string_view value) {
    // Refusing a leading zero rules out both "0" and "007". At most three digits remain, so the
    // sum below cannot pass 999 or overflow an int.
    if (value.empty() || value.size() > 3 || value.front() == '0') return std::nullopt;
    int width = 0;
    for (const char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        width = width * 10 + (c - '0');
    }
    // Three digits still allow 101 to 999, which are refused here; "100" builds up as 1, 10, 100
    // and passes.
    if (width > kWidestLine) return std::nullopt;
    return width;
}

// An empty Outcome means that the value was taken and parsing goes on; the other apply functions
// keep the same convention. The key must match exactly.
Outcome applyForm(ConversionRequest& request, std::string_view value) {
    for (const FormSpelling& spelling : kForms)
        if (spelling.key == value) {
            request.form = spelling.form;
            return std::nullopt;
        }
    // A format given where a form is asked (-f kml): -t was surely meant.
    if (const documents::FormatFacts* facts = documents::formatNamed(value))
        return UsageError{UsageError::Problem::FormatForForm, std::string(value), std::string(facts->name)};
    return UsageError{UsageError::Problem::BadForm, std::string(value)};
}

// Stores the format itself rather than the name, so whichever spelling formatNamed accepts, later
// code sees one value. Once set, it outranks the document's extension in formatFor.
Outcome applyFormat(ConversionRequest& request, std::string_view value) {
    if (const documents::FormatFacts* facts = documents::formatNamed(value)) {
        request.format = facts->format;
        return std::nullopt;
    }
    return UsageError{UsageError::Problem::BadFormat, std::string(value)};
}

// The request is changed only when the whole value has been read; a bad one leaves the colour as
// it was and is quoted in the error as the user wrote it, "#" included.
Outcome applyColour(ConversionRequest& request, std::string_view value) {
    if (const auto colour = colourNamed(value)) {
        request.colour = *colour;
        return std::nullopt;
    }
    return UsageError{UsageError::Problem::BadColour, std::string(value)};
}

Outcome applyWidth(ConversionRequest& request, std::string_view value) {
    if (const auto width = widthNamed(value)) {
        request.width = *width;
        return std::nullopt;
    }
    return UsageError{UsageError::Problem::BadWidth, std::string(value)};
}

// The readers of lists, as --from names them.
std::vector<OptionChoice> readerChoices() {
    // The choices come from a function, so tr runs each time they are asked for, unlike the words
    // in the option table, which trLater only marks.
    return {{"plain", tr("the list above"), true}, {"csv", tr("delimited text"), false}};
}

// None is marked as the default, because without the option the separator is found from the list's
// first rows. The values must match the names in applySeparator, which keeps its own table.
std::vector<OptionChoice> separatorChoices() {
    return {{",", tr("a comma"), false}, {";", tr("a semicolon"), false}, {"tab", tr("a tab"), false},
            {"space", tr("runs of blanks"), false}};
}

// Storing false for "plain" is not the same as storing nothing: it makes readsDelimited treat even
// a list named .csv as a plain one.
Outcome applyFrom(ConversionRequest& request, std::string_view value) {
    if (value == "csv" || value == "plain") {
        request.delimited = value == "csv";
        return std::nullopt;
    }
    return UsageError{UsageError::Problem::BadFrom, std::string(value)};
}

// Tab and blanks are spelled as words, while the comma and semicolon stand for themselves. The
// match is exact, so "TAB" is refused.
Outcome applySeparator(ConversionRequest& request, std::string_view value) {
    static constexpr std::pair<std::string_view, source::Separator> kNames[] = {
        {",", source::Separator::Comma}, {";", source::Separator::Semicolon},
        {"tab", source::Separator::Tab}, {"space", source::Separator::Blanks}};
    for (const auto& [name, separator] : kNames)
        if (name == value) {
            request.separator = separator;
            return std::nullopt;
        }
    return UsageError{UsageError::Problem::BadSeparator, std::string(value)};
}

// Roles separated by commas, which must name the two coordinates of a
// system: latitude and longitude, or north and east.
Outcome applyColumns(ConversionRequest& request, std::string_view value) {
    using source::ColumnRole;
    // Roles gather in a local vector and reach the request only after every check has passed.
    std::vector<ColumnRole> roles;
    // Walks the entries from comma to comma. For "lat,lon" the first turn takes 3 characters from
    // 0, the second starts at 4, finds no comma and takes the rest. A trailing comma yields one
    // more, empty entry, at an offset equal to the size, which substr still allows.
    for (std::size_t at = 0;;) {
        const std::size_t comma = value.find(',', at);
        const auto role =
            source::roleOfColumnsEntry(value.substr(at, comma == std::string_view::npos ? comma : comma - at));
        // One unknown entry refuses the whole option, and the error quotes the full value rather
        // than the entry.
        if (!role) return UsageError{UsageError::Problem::BadColumns, std::string(value)};
        roles.push_back(*role);
        if (comma == std::string_view::npos) break;
        at = comma + 1;
    }
    // The two coordinates must belong to the same pair: "lat,east" has one of each and is refused,
    // while "name,north,east,h" passes.
    const auto has = [&](ColumnRole role) { return std::find(roles.begin(), roles.end(), role) != roles.end(); };
    if (!(has(ColumnRole::Latitude) && has(ColumnRole::Longitude)) && !(has(ColumnRole::North) && has(ColumnRole::East)))
        return UsageError{UsageError::Problem::BadColumns, std::string(value)};
    request.columns = std::move(roles);
    return std::nullopt;
}

// In the order the help lists them.
const std::array<OptionDeclaration, 17> kOptions = {{
    {'f', "form", trLater("N"), trLater("the angle form of the lists, as the dialogue's keys:"), nullptr, formChoices,
     trLater("1 is decimal degrees, 2 degrees and decimal\n"
             "minutes, 3 degrees, minutes and decimal seconds"),
     applyForm},
    {'o', "output", trLater("DOCUMENT"), trLater("the document of the one LIST; - is standard output"), nullptr,
     nullptr, nullptr,
     [](ConversionRequest& request, std::string_view value) -> Outcome {
         // A second -o replaces the first, as with the other options that store a single value.
         request.output = std::string(value);
         return std::nullopt;
     }},
    {'c', "crs", trLater("CRS"),
     trLater("the coordinate reference system of the lists: an\n"
             "authority code (EPSG:7801, EPSG:32635), a PROJ\n"
             "string or WKT; the values in its own axis order\n"
             "(default: EPSG:4326, WGS 84 latitude then longitude)"),
     nullptr, nullptr, nullptr,
     [](ConversionRequest& request, std::string_view value) -> Outcome {
         // Kept as text without a look at it; a system that cannot be used is reported later, as
         // BadCrs, once it is opened.
         request.crs = std::string(value);
         return std::nullopt;
     }},
    {'\0', "swap-axes", nullptr, trLater("the two values in the other order than the system's"), nullptr, nullptr,
     nullptr,
     [](ConversionRequest& request, std::string_view) -> Outcome {
         request.swapAxes = true;
         return std::nullopt;
     }},
    {'z', "heights", nullptr, trLater("a height in metres after each record's coordinates"), nullptr, nullptr, nullptr,
     [](ConversionRequest& request, std::string_view) -> Outcome {
         request.heights = true;
         return std::nullopt;
     }},
    {'q', "quiet", nullptr, trLater("no progress line and no warnings"), nullptr, nullptr, nullptr,
     [](ConversionRequest& request, std::string_view) -> Outcome {
         request.quiet = true;
         return std::nullopt;
     }},
    {'t', "to", trLater("FORMAT"),
     trLater("the documents' format, by its name or extension in\n"
             "either case; without -t the extension of the\n"
             "document's name decides (any other: kml):"),
     nullptr, formatChoices, nullptr, applyFormat},
    {'\0', "name", trLater("TEXT"), trLater("the document's name"), trLater("the document's name, and the line's"),
     nullptr, nullptr,
     [](ConversionRequest& request, std::string_view value) -> Outcome {
         request.name = std::string(value);
         return std::nullopt;
     }},
    {'\0', "color", trLater("RRGGBB"),
     trLater("the colour of the icons: red, green and blue in\n"
             "hexadecimal, as the web writes them (#RRGGBB too);\n"
             "RRGGBBAA adds the opacity"),
     trLater("the colour of the line: red, green and blue in\n"
             "hexadecimal, as the web writes them (#RRGGBB too);\n"
             "RRGGBBAA adds the opacity"),
     nullptr, nullptr, applyColour},
    {'\0', "width", trLater("N"),
     trLater("a line's width, for tracesmith; the points have\n"
             "none, so here it is only a warning"),
     trLater("the line's width in pixels, 1 to 100"), nullptr, nullptr, applyWidth},
    {'i', "from", trLater("KIND"),
     trLater("how the lists are read; without it a list named\n"
             ".csv or .tsv, in either case, is delimited text:"),
     nullptr, readerChoices, nullptr, applyFrom},
    {'\0', "separator", trLater("SEP"),
     trLater("the cells' separator in delimited text (without it,\n"
             "the one that splits the first rows alike):"),
     nullptr, separatorChoices, nullptr, applySeparator},
    {'\0', "columns", trLater("ROLES"),
     trLater("the columns' roles in order, separated by commas,\n"
             "over a header or without one: name, lat, lon,\n"
             "north, east, h, code, desc, or - to skip one"),
     nullptr, nullptr, nullptr, applyColumns},
    {'\0', "decimal-comma", nullptr, trLater("a comma is the decimal point in every number cell"), nullptr, nullptr,
     nullptr,
     [](ConversionRequest& request, std::string_view) -> Outcome {
         request.decimalComma = true;
         return std::nullopt;
     }},
    {'\0', "color-by", trLater("COLUMN"),
     trLater("a colour of a fixed palette for each value of a\n"
             "delimited list's column, in the order they come"),
     trLater("ignored: the line has one colour"), nullptr, nullptr,
     [](ConversionRequest& request, std::string_view value) -> Outcome {
         request.colourBy = std::string(value);
         return std::nullopt;
     }},
    {'h', "help", nullptr, trLater("show this help and end"), nullptr, nullptr, nullptr,
     [](ConversionRequest&, std::string_view) -> Outcome { return HelpRequest{}; }},
    {'\0', "version", nullptr, trLater("show the version and end"), nullptr, nullptr, nullptr,
     [](ConversionRequest&, std::string_view) -> Outcome { return VersionRequest{}; }},
}};

// The value's name in the help doubles as the mark that the option takes one, so leaving it null
// for an option that needs a value would make the parser pass an empty one.
bool takesValue(const OptionDeclaration& option) { return option.valueName != nullptr; }

// Long-only options carry '\0' as their letter, which is skipped so that it can never count as a
// match. Case matters.
const OptionDeclaration* findShort(char name) {
    for (const OptionDeclaration& option : kOptions)
        if (option.letter != '\0' && option.letter == name) return &option;
    return nullptr;
}

// An exact long name, or the only one that begins with `written`; a
// beginning that several begin with ("--he": --heights, --help) names none,
// and `candidates` then holds those it begins ("--heights", "--help").
const OptionDeclaration* findLong(std::string_view written, std::vector<std::string>& candidates) {
    // Remembers the last option that begins with the written text; it is returned only when it
    // proves to be the sole one.
    const OptionDeclaration* found = nullptr;
    candidates.clear();
    for (const OptionDeclaration& option : kOptions) {
        if (option.longName == written) {
            // An exact name wins over longer ones: "--color" is taken although "--color-by" begins
            // with it too. Clearing the candidates matters because the caller reads any left there
            // as ambiguity.
            candidates.clear();
            return &option;
        }
        if (option.longName.starts_with(written)) {
            candidates.push_back("--" + std::string(option.longName));
            found = &option;
        }
    }
    // "--col" begins "--color", "--columns" and "--color-by", so all three stay in the candidates
    // and null is returned. An empty name, as in "--=x", begins every option and ends here as
    // well.
    if (candidates.size() > 1) return nullptr;
    // With one match or none the list is emptied, so that null together with no candidates means
    // an unknown option.
    candidates.clear();
    return found;
}

}  // namespace

// The span views a table that lives as long as the program, so callers may keep it.
std::span<const OptionDeclaration> optionDeclarations() { return kOptions; }

Command parseCommandLine(std::span<const char* const> arguments) {
    ConversionRequest request;
    bool optionsEnded = false;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string_view argument = arguments[at];
        const bool hasNext = at + 1 < arguments.size();
        // The platform's own way to ask for the help ("/?" and "-?" on
        // Windows), as -h is asked.
        if (!optionsEnded && os::asksForHelp(argument)) return HelpRequest{};
        // A lone "-" counts as a list although it starts with a dash. After "--" everything does,
        // including a name such as "-q" or a second "--".
        if (optionsEnded || argument == kStandardStream || !argument.starts_with('-')) {
            // Wildcards in a list's name are the program's to expand where
            // the shell leaves them (Windows's cmd.exe).
            for (std::string& list : os::listNamesMatching(std::string(argument)))
                request.lists.push_back(std::move(list));
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        std::optional<Command> decided;
        if (argument.starts_with("--")) {
            const std::string_view body = argument.substr(2);
            // Only the first "=" separates name from value, so "--crs=+proj=utm" gives the name
            // "crs" and the value "+proj=utm". Without one, substr takes the whole body as the
            // name.
            const std::size_t equals = body.find('=');
            const std::string_view name = body.substr(0, equals);
            std::vector<std::string> candidates;
            const OptionDeclaration* spelling = findLong(name, candidates);
            // Ambiguity must be tested before the null pointer, since findLong returns null in
            // both cases.
            if (!candidates.empty())
                return UsageError{UsageError::Problem::AmbiguousOption, "--" + std::string(name), {}, {},
                                  std::move(candidates)};
            if (!spelling) return UsageError{UsageError::Problem::UnknownOption, std::string(argument)};
            // Errors about the value name the option in full even when it was shortened: "--out"
            // with nothing after it is reported as "--output".
            const std::string written = "--" + std::string(spelling->longName);
            std::string_view value;
            if (equals != std::string_view::npos) {
                if (!takesValue(*spelling)) return UsageError{UsageError::Problem::UnexpectedValue, written};
                // "--name=" gives an empty value, which is not a missing one; the option's own
                // function decides what to make of it.
                value = body.substr(equals + 1);
            } else if (takesValue(*spelling)) {
                if (!hasNext) return UsageError{UsageError::Problem::MissingValue, written};
                // Takes the next argument whatever it looks like, so "--output -q" names a
                // document "-q". Advancing the index keeps the loop from reading it again as an
                // option or list.
                value = arguments[++at];
            }
            decided = spelling->apply(request, value);
        } else {
            // A group of short options; one that takes a value takes the
            // rest of the group, or the next argument when nothing is left.
            for (std::size_t letter = 1; letter < argument.size() && !decided; ++letter) {
                const OptionDeclaration* spelling = findShort(argument[letter]);
                if (!spelling)
                    return UsageError{UsageError::Problem::UnknownOption, "-" + std::string(1, argument[letter])};
                std::string_view value;
                if (takesValue(*spelling)) {
                    if (letter + 1 < argument.size()) {
                        // In "-qf2" the letter f at index 2 takes "2" from index 3 on. An "=" is
                        // not skipped here: "-f=2" hands "=2" to applyForm, which refuses it.
                        value = argument.substr(letter + 1);
                    } else if (hasNext) {
                        value = arguments[++at];
                    } else {
                        return UsageError{UsageError::Problem::MissingValue, "-" + std::string(1, argument[letter])};
                    }
                    decided = spelling->apply(request, value);
                    // The rest of the group, if there was one, was the value, so its characters
                    // must not be read as further options.
                    break;
                }
                // An option without a value lets the loop go on to the next letter, unless it
                // decided: in "-hq" the help ends the group before q is looked at.
                decided = spelling->apply(request, value);
            }
        }
        if (decided) return *decided;
    }
    if (request.lists.empty()) return UsageError{UsageError::Problem::NoList, {}};
    // The count is taken after wildcards were expanded, so one pattern that matches two files is
    // refused together with -o.
    if (request.output && request.lists.size() > 1) return UsageError{UsageError::Problem::OutputForSeveral, {}};
    // Each list's format is worked out as the conversion would choose it, since without -t it
    // depends on the document's name. This refuses a format the build cannot write before any list
    // is converted.
    for (const std::string& list : request.lists) {
        const std::string_view lacking =
            documents::lackingFor(documents::factsOf(formatFor(request, documentFor(request, list))));
        if (!lacking.empty()) return UsageError{UsageError::Problem::KmzMissing, std::string(lacking)};
    }
    return request;
}

// The option outranks the name: with -t given, the extension of documentName is not looked at.
DocumentFormat formatFor(const ConversionRequest& request, std::string_view documentName) {
    return request.format ? *request.format : documents::formatOfName(documentName).format;
}

// The option is asked first, then standard input is ruled out, and the extension decides last, so
// "DATA.CSV" is delimited text unless --from says plain.
bool readsDelimited(const ConversionRequest& request, std::string_view listName) {
    if (request.delimited) return *request.delimited;
    if (listName == kStandardStream) return false;
    const std::size_t dot = listName.rfind('.');
    if (dot == std::string_view::npos) return false;
    // The last dot may belong to a folder: "old.csv/list" gives ".csv/list", which matches neither
    // extension.
    std::string extension(listName.substr(dot));
    // The cast is needed because tolower is undefined for negative values, which a plain char can
    // hold in a name outside ASCII.
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".csv" || extension == ".tsv";
}

std::string documentNameFor(std::string_view typed, DocumentFormat format) {
    if (typed == kStandardStream) return std::string(kStandardStream);
    // The list as the system opens it: on Windows "a.txt." is a.txt, whose
    // document is a.kml.
    const std::string opened = os::nameAsOpened(typed);
    // A view into the local string above, which must therefore outlive the uses below.
    const std::string_view listName = opened;
    const std::size_t slash = listName.find_last_of(os::kFolderSeparators);
    const std::size_t fileStart = slash == std::string_view::npos ? 0 : slash + 1;
    const std::size_t dot = listName.rfind('.');
    // The dot must come after the first character of the file name. "tracks/points.txt" has
    // fileStart 7 and dot 13 and loses ".txt"; ".hidden" has both at 0 and becomes ".hidden.kml";
    // in "v1.2/list" the dot lies in the folder, so the name is kept whole and gains the
    // extension.
    const bool hasExtension = dot != std::string_view::npos && dot > fileStart;
    return std::string(listName.substr(0, hasExtension ? dot : listName.size())) + std::string(documents::factsOf(format).extensions.front());
}

// A name given with -o is used as it stands, with no extension added or replaced, even when -t
// asks for another format. Without -t the derived name gets KML's extension, from which formatFor
// then reads the format back.
std::string documentFor(const ConversionRequest& request, std::string_view listName) {
    return request.output ? *request.output
                          : documentNameFor(listName, request.format.value_or(DocumentFormat::Kml));
}

}  // namespace command_line

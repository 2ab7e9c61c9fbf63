#include "command_line/command_line.h"

#include "os/files.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

#include "documents/kmz_packing.h"

namespace command_line {
namespace {

using documents::DocumentFormat;
using source::AngleForm;

enum class Option {
    Form, Output, Quiet, Crs, Heights, SwapAxes, Help, Version, To, Name, Colour, Width,
    From, Separator, Columns, DecimalComma, ColourBy,
};

struct OptionSpelling {
    char shortName;           // '\0': long only
    std::string_view longName;
    bool takesValue;
    Option option;
};

constexpr std::array<OptionSpelling, 17> kOptions = {{
    {'f', "form", true, Option::Form},
    {'o', "output", true, Option::Output},
    {'q', "quiet", false, Option::Quiet},
    {'c', "crs", true, Option::Crs},
    {'z', "heights", false, Option::Heights},
    {'\0', "swap-axes", false, Option::SwapAxes},
    {'h', "help", false, Option::Help},
    {'\0', "version", false, Option::Version},
    {'t', "to", true, Option::To},
    {'\0', "name", true, Option::Name},
    {'\0', "color", true, Option::Colour},
    {'\0', "width", true, Option::Width},
    {'i', "from", true, Option::From},
    {'\0', "separator", true, Option::Separator},
    {'\0', "columns", true, Option::Columns},
    {'\0', "decimal-comma", false, Option::DecimalComma},
    {'\0', "color-by", true, Option::ColourBy},
}};

const OptionSpelling* findShort(char name) {
    for (const OptionSpelling& spelling : kOptions)
        if (spelling.shortName != '\0' && spelling.shortName == name) return &spelling;
    return nullptr;
}

// An exact long name, or the only one that begins with `written`; a
// beginning that several begin with ("--he": --heights, --help) names none,
// and `ambiguous` says so.
const OptionSpelling* findLong(std::string_view written, bool& ambiguous) {
    const OptionSpelling* found = nullptr;
    ambiguous = false;
    for (const OptionSpelling& spelling : kOptions) {
        if (spelling.longName == written) {
            ambiguous = false;
            return &spelling;
        }
        if (spelling.longName.starts_with(written)) {
            if (found) ambiguous = true;
            found = &spelling;
        }
    }
    return ambiguous ? nullptr : found;
}

std::optional<AngleForm> formNamed(std::string_view value) {
    if (value == "1") return AngleForm::DecimalDegrees;
    if (value == "2") return AngleForm::DegreesDecimalMinutes;
    if (value == "3") return AngleForm::DegreesMinutesSeconds;
    return std::nullopt;
}

std::optional<DocumentFormat> formatNamed(std::string_view value) {
    if (value == "kml") return DocumentFormat::Kml;
    if (value == "kmz") return DocumentFormat::Kmz;
    if (value == "geojson") return DocumentFormat::GeoJson;
    if (value == "gpx") return DocumentFormat::Gpx;
    return std::nullopt;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// RRGGBB or RRGGBBAA, hexadecimal digits of either case.
std::optional<documents::Colour> colourNamed(std::string_view value) {
    if (value.size() != 6 && value.size() != 8) return std::nullopt;
    std::array<std::uint8_t, 4> bytes = {0, 0, 0, 0xFF};
    for (std::size_t i = 0; i < value.size(); i += 2) {
        const int high = hexDigit(value[i]);
        const int low = hexDigit(value[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes[i / 2] = std::uint8_t(high * 16 + low);
    }
    return documents::Colour{bytes[0], bytes[1], bytes[2], bytes[3], value.size() == 8};
}

// A line's width in whole pixels; past 100 it is surely a slip.
constexpr int kWidestLine = 100;

std::optional<int> widthNamed(std::string_view value) {
    if (value.empty() || value.size() > 3 || value.front() == '0') return std::nullopt;
    int width = 0;
    for (const char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        width = width * 10 + (c - '0');
    }
    if (width > kWidestLine) return std::nullopt;
    return width;
}

std::optional<source::Separator> separatorNamed(std::string_view value) {
    if (value == ",") return source::Separator::Comma;
    if (value == ";") return source::Separator::Semicolon;
    if (value == "tab") return source::Separator::Tab;
    if (value == "space") return source::Separator::Blanks;
    return std::nullopt;
}

// Roles separated by commas, which must name the two coordinates of a
// system: latitude and longitude, or north and east.
std::optional<std::vector<source::ColumnRole>> columnsNamed(std::string_view value) {
    using source::ColumnRole;
    std::vector<ColumnRole> roles;
    for (std::size_t at = 0;;) {
        const std::size_t comma = value.find(',', at);
        const auto role = source::roleOfColumnsEntry(value.substr(at, comma == std::string_view::npos ? comma : comma - at));
        if (!role) return std::nullopt;
        roles.push_back(*role);
        if (comma == std::string_view::npos) break;
        at = comma + 1;
    }
    const auto has = [&](ColumnRole role) { return std::find(roles.begin(), roles.end(), role) != roles.end(); };
    if (!(has(ColumnRole::Latitude) && has(ColumnRole::Longitude)) && !(has(ColumnRole::North) && has(ColumnRole::East)))
        return std::nullopt;
    return roles;
}

// Applies one option; a Command other than the request when it decides.
std::optional<Command> apply(ConversionRequest& request, Option option, std::string_view value) {
    switch (option) {
    case Option::Form:
        if (const auto form = formNamed(value)) {
            request.form = *form;
            return std::nullopt;
        }
        return UsageError{UsageError::Problem::BadForm, std::string(value)};
    case Option::Output:
        request.output = std::string(value);
        return std::nullopt;
    case Option::Quiet:
        request.quiet = true;
        return std::nullopt;
    case Option::Crs:
        request.crs = std::string(value);
        return std::nullopt;
    case Option::Heights:
        request.heights = true;
        return std::nullopt;
    case Option::SwapAxes:
        request.swapAxes = true;
        return std::nullopt;
    case Option::Help:
        return HelpRequest{};
    case Option::Version:
        return VersionRequest{};
    case Option::To:
        if (const auto format = formatNamed(value)) {
            request.format = *format;
            return std::nullopt;
        }
        return UsageError{UsageError::Problem::BadFormat, std::string(value)};
    case Option::Name:
        request.name = std::string(value);
        return std::nullopt;
    case Option::Colour:
        if (const auto colour = colourNamed(value)) {
            request.colour = *colour;
            return std::nullopt;
        }
        return UsageError{UsageError::Problem::BadColour, std::string(value)};
    case Option::Width:
        if (const auto width = widthNamed(value)) {
            request.width = *width;
            return std::nullopt;
        }
        return UsageError{UsageError::Problem::BadWidth, std::string(value)};
    case Option::From:
        if (value == "csv" || value == "plain") {
            request.delimited = value == "csv";
            return std::nullopt;
        }
        return UsageError{UsageError::Problem::BadFrom, std::string(value)};
    case Option::Separator:
        if (const auto separator = separatorNamed(value)) {
            request.separator = *separator;
            return std::nullopt;
        }
        return UsageError{UsageError::Problem::BadSeparator, std::string(value)};
    case Option::Columns:
        if (auto columns = columnsNamed(value)) {
            request.columns = std::move(*columns);
            return std::nullopt;
        }
        return UsageError{UsageError::Problem::BadColumns, std::string(value)};
    case Option::DecimalComma:
        request.decimalComma = true;
        return std::nullopt;
    case Option::ColourBy:
        request.colourBy = std::string(value);
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

Command parseCommandLine(std::span<const char* const> arguments) {
    ConversionRequest request;
    bool optionsEnded = false;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string_view argument = arguments[at];
        const bool hasNext = at + 1 < arguments.size();
        if (optionsEnded || argument == kStandardStream || !argument.starts_with('-')) {
            request.lists.emplace_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        std::optional<Command> decided;
        if (argument.starts_with("--")) {
            const std::string_view body = argument.substr(2);
            const std::size_t equals = body.find('=');
            const std::string_view name = body.substr(0, equals);
            bool ambiguous = false;
            const OptionSpelling* spelling = findLong(name, ambiguous);
            if (ambiguous) return UsageError{UsageError::Problem::AmbiguousOption, "--" + std::string(name)};
            if (!spelling) return UsageError{UsageError::Problem::UnknownOption, std::string(argument)};
            const std::string written = "--" + std::string(spelling->longName);
            std::string_view value;
            if (equals != std::string_view::npos) {
                if (!spelling->takesValue) return UsageError{UsageError::Problem::UnexpectedValue, written};
                value = body.substr(equals + 1);
            } else if (spelling->takesValue) {
                if (!hasNext) return UsageError{UsageError::Problem::MissingValue, written};
                value = arguments[++at];
            }
            decided = apply(request, spelling->option, value);
        } else {
            // A group of short options; one that takes a value takes the
            // rest of the group, or the next argument when nothing is left.
            for (std::size_t letter = 1; letter < argument.size() && !decided; ++letter) {
                const OptionSpelling* spelling = findShort(argument[letter]);
                if (!spelling)
                    return UsageError{UsageError::Problem::UnknownOption, "-" + std::string(1, argument[letter])};
                std::string_view value;
                if (spelling->takesValue) {
                    if (letter + 1 < argument.size()) {
                        value = argument.substr(letter + 1);
                    } else if (hasNext) {
                        value = arguments[++at];
                    } else {
                        return UsageError{UsageError::Problem::MissingValue, "-" + std::string(1, argument[letter])};
                    }
                    decided = apply(request, spelling->option, value);
                    break;
                }
                decided = apply(request, spelling->option, value);
            }
        }
        if (decided) return *decided;
    }
    if (request.lists.empty()) return UsageError{UsageError::Problem::NoList, {}};
    if (request.output && request.lists.size() > 1) return UsageError{UsageError::Problem::OutputForSeveral, {}};
    if (!documents::kmzPackingAvailable())
        for (const std::string& list : request.lists)
            if (formatFor(request, documentFor(request, list)) == DocumentFormat::Kmz)
                return UsageError{UsageError::Problem::KmzMissing, documents::kmzPackingMissing()};
    return request;
}

namespace {

std::string_view extensionOf(DocumentFormat format) {
    switch (format) {
    case DocumentFormat::Kmz: return ".kmz";
    case DocumentFormat::GeoJson: return ".geojson";
    case DocumentFormat::Gpx: return ".gpx";
    case DocumentFormat::Kml: break;
    }
    return ".kml";
}

bool endsWithFolded(std::string_view name, std::string_view extension) {
    if (name.size() <= extension.size()) return false;
    const std::string_view end = name.substr(name.size() - extension.size());
    for (std::size_t i = 0; i < end.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(end[i])) != extension[i]) return false;
    return true;
}

}  // namespace

DocumentFormat formatOfName(std::string_view documentName) {
    if (endsWithFolded(documentName, ".kmz")) return DocumentFormat::Kmz;
    if (endsWithFolded(documentName, ".geojson") || endsWithFolded(documentName, ".json"))
        return DocumentFormat::GeoJson;
    if (endsWithFolded(documentName, ".gpx")) return DocumentFormat::Gpx;
    return DocumentFormat::Kml;
}

DocumentFormat formatFor(const ConversionRequest& request, std::string_view documentName) {
    return request.format ? *request.format : formatOfName(documentName);
}

bool readsDelimited(const ConversionRequest& request, std::string_view listName) {
    if (request.delimited) return *request.delimited;
    return listName != kStandardStream && (endsWithFolded(listName, ".csv") || endsWithFolded(listName, ".tsv"));
}

std::string documentNameFor(std::string_view listName, DocumentFormat format) {
    if (listName == kStandardStream) return std::string(kStandardStream);
    const std::size_t slash = listName.find_last_of(os::kFolderSeparators);
    const std::size_t fileStart = slash == std::string_view::npos ? 0 : slash + 1;
    const std::size_t dot = listName.rfind('.');
    const bool hasExtension = dot != std::string_view::npos && dot > fileStart;
    return std::string(listName.substr(0, hasExtension ? dot : listName.size())) + std::string(extensionOf(format));
}

std::string documentFor(const ConversionRequest& request, std::string_view listName) {
    return request.output ? *request.output
                          : documentNameFor(listName, request.format.value_or(DocumentFormat::Kml));
}

}  // namespace command_line

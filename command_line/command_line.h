#pragma once
// The programs' arguments, read the way the system's command-line tools read
// theirs: short options that may be grouped (-qf2), long ones that may be
// shortened to any unique beginning and take their value after "=" or as the
// next argument, options and lists in any order, and "--" ending the options;
// and as the platform's own tools read theirs (os/program_file.h): on
// Windows "/?" asks for the help, and a list's name with wildcards stands
// for the files it matches, which the parser then looks up. Reading them
// opens no file and prints nothing: the result says what to do.

#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "documents/document_settings.h"
#include "source/angle_form.h"
#include "source/delimited_reader.h"

namespace command_line {

// The name that stands for standard input as a list, and for standard
// output as a document.
inline constexpr std::string_view kStandardStream = "-";

// Convert each list in turn.
struct ConversionRequest {
    source::AngleForm form = source::AngleForm::DecimalDegrees;
    std::optional<std::string> output;  // -o: the one list's document
    bool quiet = false;                 // -q: no progress line, no warnings
    std::optional<documents::DocumentFormat> format;  // -t: else the document's extension decides
    std::optional<std::string> name;    // --name, as given: in the locale's character set
    std::optional<documents::Colour> colour;  // --color
    int width = 0;                      // --width; 0: not given
    // -c: the lists' coordinate reference system; none is WGS 84 degrees,
    // latitude first, read without any transformation.
    std::optional<std::string> crs;
    bool heights = false;               // -z: a height after each record's coordinates
    bool swapAxes = false;              // --swap-axes: the two values in the other order
    // --from: true for delimited text, false for the plain list; else a
    // list named .csv or .tsv (in any case) is delimited text.
    std::optional<bool> delimited;
    std::optional<source::Separator> separator;  // --separator: else found from the first lines
    std::vector<source::ColumnRole> columns;     // --columns: empty, not given
    bool decimalComma = false;                   // --decimal-comma
    std::optional<std::string> colourBy;         // --color-by: the column whose values pick the colours
    std::vector<std::string> lists;
};

struct HelpRequest {};
struct VersionRequest {};

// Why the arguments cannot be used; `subject` is what the user wrote that
// is wrong (an option, a form), empty where there is nothing to quote; a
// clash between two lists names both, and the document they share.
struct UsageError {
    enum class Problem {
        UnknownOption,       // subject: the option as written
        AmbiguousOption,     // subject: the beginning that names several long options; candidates: those
        MissingValue,        // subject: the option that needs a value
        UnexpectedValue,     // subject: the long option given "=value"
        BadForm,             // subject: the value given to -f
        FormatForForm,       // subject: a format's name given to -f; other: the format as -t names it
        BadFormat,           // subject: the value given to -t
        BadColour,           // subject: the value given to --color
        BadWidth,            // subject: the value given to --width
        BadFrom,             // subject: the value given to --from
        BadSeparator,        // subject: the value given to --separator
        BadColumns,          // subject: the value given to --columns
        BadName,             // --name's bytes are no text of the locale, or hold a control character
        KmzMissing,          // a KMZ document, and this build has no zip library
        OutputForSeveral,    // -o with more than one list
        NoList,
        ListsOneStream,      // subject, other: two lists that read one stream ("-" twice)
        DocumentIsList,      // subject's document is the list `other`
        OneDocument,         // subject and other have the document `document` ("": standard output)
        DocumentIsDevice,    // subject's document, named after it, is `document`, which is a device
        // Found once the system named is opened, after the arguments are read:
        BadCrs,              // subject: the system as given; other: the reason
        FormNeedsDegrees,    // subject: the system, whose values are not angles in degrees
    };
    Problem problem;
    std::string subject;
    std::string other = {};
    std::string document = {};
    std::vector<std::string> candidates = {};

    friend bool operator==(const UsageError&, const UsageError&) = default;
};

using Command = std::variant<ConversionRequest, HelpRequest, VersionRequest, UsageError>;

// One option, declared once: how it is written, its value, its help, the
// values it takes where they are few, and what it does. The parser, the help
// and, through the help, the completion read the declarations.
struct OptionChoice {
    std::string value;    // as written after the option: "2", "geojson"
    std::string meaning;  // shown beside it in the help
    bool isDefault = false;
};

struct OptionDeclaration {
    char letter;                // the short option's letter; '\0': long only
    std::string_view longName;  // without its "--"
    // The help's words, in English, translated when the help is shown
    // (messages.h's trLater marks them for the catalogue): the value's name
    // (nullptr: the option takes none), its help, lines joined by "\n", and
    // where a program drawing one line needs other words, those.
    const char* valueName;
    const char* help;
    const char* lineHelp;
    // The values it takes, listed under its help, or nullptr; then help that
    // follows them, or nullptr.
    std::vector<OptionChoice> (*choices)();
    const char* afterChoices;
    // Takes the option and its value into the request; a Command when it
    // decides (a help, a version, a usage error).
    std::optional<Command> (*apply)(ConversionRequest& request, std::string_view value);
};

std::span<const OptionDeclaration> optionDeclarations();

// Reads the arguments after the program's name. The first of a help, a
// version or a usage error met from left to right decides; the checks that
// need all of them (a list given, -o with one list only) come after.
Command parseCommandLine(std::span<const char* const> arguments);

// Where a list's document goes without -o: beside the list, its name the
// list's with the extension (the last "." of the file name and what follows,
// a leading "." not counting) replaced by the format's first
// (documents/formats.h). Standard input's document is standard output.
std::string documentNameFor(std::string_view listName,
                            documents::DocumentFormat format = documents::DocumentFormat::Kml);

// The document of `listName` under `request`: -o's name when given, else
// the rule above.
std::string documentFor(const ConversionRequest& request, std::string_view listName);

// The format of `request`'s document named `documentName`: -t's, else the
// name's extension decides (documents::formatOfName).
documents::DocumentFormat formatFor(const ConversionRequest& request, std::string_view documentName);

// Whether `listName` is read as delimited text under `request`: --from's
// choice, else its extension, .csv or .tsv in letters of either case.
// Standard input is a plain list unless --from says otherwise.
bool readsDelimited(const ConversionRequest& request, std::string_view listName);

}  // namespace command_line

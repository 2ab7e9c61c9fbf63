/*
 * Builds the texts that the command line prints around a conversion: usage errors, warnings about
 * ignored styles, the help and the version. Nothing is written here: the four public functions
 * return finished strings, newlines included, and runCommand sends them to standard error or
 * standard output. A usage error is escaped first and then worded by a switch over its problem.
 * The help walks the table of options and lays each one out in columns, passing one growing output
 * string and one pending line between the helpers. Wording passes through tr, and the lists of
 * formats come from the table of formats.
 */
#include "command_line/command_line_text.h"

#include "command_line/messages.h"
#include "documents/formats.h"
#include "os/program_file.h"
#include "run/list_place.h"

#include <algorithm>
#include <span>
#include <vector>

namespace command_line {
namespace {

// "--form" from "--form", 'f' from "-f".
bool isLong(const std::string& option) { return option.size() > 2 && option[1] == '-'; }
// The '?' stands in for a missing letter, so that the %c of the message gets a printable character
// even when the option is a lone dash or empty.
char shortLetter(const std::string& option) { return option.size() > 1 ? option[1] : '?'; }

// "kml, kmz, geojson and gpx": a field of every row of the table of
// formats, the last two joined by `lastTwo` ("%s and %s").
std::string formatList(std::string_view documents::FormatFacts::*field, const char* lastTwo) {
    // The table must hold at least one row, because front() is read before the size is looked at.
    const std::span<const documents::FormatFacts> all = documents::formats();
    std::string names(all.front().*field);
    // Stops one short of the end, since the last name is joined by `lastTwo`. With kml, kmz,
    // geojson and gpx the loop adds kmz and geojson, and gpx is left for the return below.
    for (std::size_t i = 1; i + 1 < all.size(); ++i) names += ", " + std::string(all[i].*field);
    // With a single row, front and back are the same name, and going on would say "kml and kml".
    if (all.size() < 2) return names;
    return formatted(lastTwo, names.c_str(), std::string(all.back().*field).c_str());
}

// Gives the reason alone, without program name or newline, which usageErrorText adds. What
// `subject`, `other` and `document` hold depends on the problem: `other` is a second list's name
// in one case, a suggested format or the reason of a refusal in another. The caller that raises a
// problem and its case here must agree on this.
std::string whatIsWrong(const UsageError& error) {
    const std::string& subject = error.subject;
    switch (error.problem) {
    case UsageError::Problem::UnknownOption:
        if (isLong(subject)) return formatted(tr("unrecognized option '%s'"), subject.c_str());
        // The option is kept with its dash, so "-x" is shown as "x". The subject must not be
        // empty: substr(1) throws on an empty string.
        return formatted(tr("invalid option -- '%s'"), subject.substr(1).c_str());
    case UsageError::Problem::AmbiguousOption: {
        // As the system's own tools name the candidates.
        std::string candidates;
        // The quoted candidates are parted by single spaces: --color and --color-by become
        // '--color' '--color-by'.
        for (const std::string& candidate : error.candidates)
            candidates += (candidates.empty() ? "" : " ") + formatted(tr("'%s'"), candidate.c_str());
        return formatted(tr("option '%s' is ambiguous; possibilities: %s"), subject.c_str(), candidates.c_str());
    }
    case UsageError::Problem::MissingValue:
        if (isLong(subject)) return formatted(tr("option '%s' requires an argument"), subject.c_str());
        return formatted(tr("option requires an argument -- '%c'"), shortLetter(subject));
    case UsageError::Problem::UnexpectedValue:
        return formatted(tr("option '%s' doesn't allow an argument"), subject.c_str());
    case UsageError::Problem::BadForm:
        return formatted(tr("invalid angle form '%s': the forms are 1, 2 and 3"), subject.c_str());
    case UsageError::Problem::FormatForForm:
        // Here `other` is the value proposed for -t, so the message can point from the form option
        // to the format option.
        return formatted(tr("invalid angle form '%s': the forms are 1, 2 and 3 (is it -t %s?)"), subject.c_str(),
                         error.other.c_str());
    case UsageError::Problem::BadFormat:
        // The names are read from the table of formats, so a format added there appears in this
        // message with no change here.
        return formatted(tr("invalid document format '%s': the formats are %s"), subject.c_str(),
                         formatList(&documents::FormatFacts::name, tr("%s and %s")).c_str());
    case UsageError::Problem::BadColour:
        return formatted(tr("invalid colour '%s' for --color: give RRGGBB or RRGGBBAA in hexadecimal, "
                            "with or without #"),
                         subject.c_str());
    case UsageError::Problem::BadWidth:
        return formatted(tr("invalid width '%s' for --width: give a whole number of pixels from 1 to 100"),
                         subject.c_str());
    case UsageError::Problem::BadFrom:
        return formatted(tr("invalid list kind '%s' for --from: the kinds are plain and csv"), subject.c_str());
    case UsageError::Problem::BadSeparator:
        return formatted(tr("invalid separator '%s': give , or ; or tab or space"), subject.c_str());
    case UsageError::Problem::BadColumns:
        return formatted(tr("invalid columns '%s': give roles separated by commas, among them lat and lon or "
                            "north and east; the roles are %s"),
                         subject.c_str(), std::string(source::columnsEntries()).c_str());
    case UsageError::Problem::BadName:
        // The value itself is not repeated, since its bytes may not be printable as text;
        // runCommand passes just "--name" as the subject.
        return tr("--name holds bytes that are no text in the locale's character set, or a control character");
    case UsageError::Problem::KmzMissing:
        return formatted(tr("KMZ documents need the zip library %s, which this build lacks"), subject.c_str());
    case UsageError::Problem::OutputForSeveral:
        return tr("-o names the document of one list, and several lists are given");
    case UsageError::Problem::NoList:
        return tr("no list given");
    case UsageError::Problem::ListsOneStream:
        return formatted(tr("the lists \"%s\" and \"%s\" are one stream, which is read only once"), subject.c_str(),
                         error.other.c_str());
    case UsageError::Problem::DocumentIsList:
        return formatted(tr("the document of \"%s\" is the list \"%s\""), subject.c_str(), error.other.c_str());
    case UsageError::Problem::OneDocument:
        // An empty document name stands for standard output here, which has no file name to quote.
        if (error.document.empty())
            return formatted(tr("the lists \"%s\" and \"%s\" both have their document on standard output"),
                             subject.c_str(), error.other.c_str());
        return formatted(tr("the lists \"%s\" and \"%s\" have one document, \"%s\""), subject.c_str(),
                         error.other.c_str(), error.document.c_str());
    case UsageError::Problem::DocumentIsDevice:
        return formatted(tr("the document of \"%s\" would be \"%s\", a device and not a file: name the document "
                            "with -o"),
                         subject.c_str(), error.document.c_str());
    case UsageError::Problem::BadCrs:
        // `other` is the reason here: the library's own words, or runCommand's sentence that the
        // build has no coordinate systems.
        return formatted(tr("cannot use the coordinate system '%s': %s"), subject.c_str(), error.other.c_str());
    case UsageError::Problem::FormNeedsDegrees:
        return formatted(tr("forms 2 and 3 are angles in degrees, and the values of '%s' are not: use -f 1"),
                         subject.c_str());
    }
    // A problem without a case above ends here with an empty reason, and the user would see the
    // program's name and the usage with nothing said about the mistake. A new problem therefore
    // needs its case.
    return {};
}

}  // namespace

// Three parts, each ending in a newline: the program's name with the reason, the usage line, and
// the pointer to --help. The caller writes the result as it is.
std::string usageErrorText(const run::Program& program, const UsageError& error) {
    const std::string name(program.name);
    // What the user wrote, shown as a list's names are: a control byte (an
    // ESC in a value) escaped, so that it cannot disturb the terminal.
    UsageError shown = error;
    // Escaped in a copy and before the wording, so that the message's own text is left alone. A
    // further field that carries typed text needs the same step before whatIsWrong reads it.
    shown.subject = run::escapedName(error.subject);
    shown.other = run::escapedName(error.other);
    shown.document = run::escapedName(error.document);
    return name + ": " + whatIsWrong(shown) + "\n" +
           formatted(tr("Usage: %s [OPTION]... LIST...\n"), name.c_str()) +
           formatted(tr("Try '%s --help' for more information.\n"), name.c_str());
}

namespace {

// Where the help's words begin, after the option's spelling; the choices
// are indented a little further.
constexpr std::size_t kHelpColumn = 25;
// Column 27, counted from 0: a choice's value has 27 spaces before it and an option's help 25.
constexpr std::size_t kChoiceColumn = kHelpColumn + 2;

// Characters, not bytes: a translated value name may be Cyrillic.
std::size_t columnsOf(std::string_view text) {
    std::size_t columns = 0;
    // A UTF-8 continuation byte has the bits 10xxxxxx and is not counted. A Cyrillic letter stored
    // as D0 94 counts once: D0 & C0 is C0, while 94 & C0 is 80.
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++columns;
    return columns;
}

void padTo(std::string& line, std::size_t column) {
    const std::size_t columns = columnsOf(line);
    // A line already at or past the column still gets one space, so that two fields never run
    // together. From 14 columns to column 25 it adds 11 spaces; from 30 columns it adds 1.
    line.append(columns < column ? column - columns : 1, ' ');
}

// The lines of `text` after the first, each at the help's column.
void appendHelpLines(std::string& out, std::string& line, std::string_view text) {
    // `line` may arrive holding an option's spelling and is left empty. The loop ends inside,
    // after the piece with no newline behind it, so an empty text still puts out the pending line.
    for (std::size_t at = 0;;) {
        const std::size_t end = text.find('\n', at);
        // On the first pass this pads after the spelling; on later passes `line` is empty and this
        // is the whole indent of 25 spaces.
        padTo(line, kHelpColumn);
        out += line + std::string(text.substr(at, end == std::string_view::npos ? end : end - at)) + "\n";
        line.clear();
        if (end == std::string_view::npos) return;
        at = end + 1;
    }
}

// "  -f, --form=N           the angle form ...", then its choices:
// "                           1  id lat lon        (the default)".
void appendOption(std::string& out, const OptionDeclaration& option, const run::Program& program) {
    // Six spaces are as wide as "  -f, ", so the long names stand under one another whether or not
    // an option has a letter.
    std::string line = option.letter != '\0' ? std::string("  -") + option.letter + ", " : std::string(6, ' ');
    line += "--" + std::string(option.longName);
    if (option.valueName) line += std::string("=") + tr(option.valueName);
    // At least two spaces must part the spelling from the help. "  -f, --form=N" is 14 columns and
    // stays; a spelling of 23 columns just fits, and one of 24 gets a line of its own with the
    // help starting on the next.
    if (columnsOf(line) + 2 > kHelpColumn) {
        out += line + "\n";
        line.clear();
    }
    const bool line_drawn = program.draws == run::Program::Draws::LineThroughRecords;
    // The wording for a line is used when the program draws one and the option has such a wording;
    // otherwise the general help serves both kinds of program.
    appendHelpLines(out, line, tr(line_drawn && option.lineHelp ? option.lineHelp : option.help));
    if (option.choices) {
        const std::vector<OptionChoice> choices = option.choices();
        // The widest value and meaning are measured before the first choice is laid out, because
        // each row's padding depends on them.
        std::size_t valueWidth = 0, meaningWidth = 0;
        for (const OptionChoice& choice : choices) {
            valueWidth = std::max(valueWidth, columnsOf(choice.value));
            meaningWidth = std::max(meaningWidth, columnsOf(choice.meaning));
        }
        for (const OptionChoice& choice : choices) {
            line = std::string(kChoiceColumn, ' ') + choice.value;
            // With values one character wide the meanings start at 27 + 1 + 2 = column 30. An
            // empty meaning would leave this padding at the end of the line, so trailing spaces
            // are cut before the line is put out.
            padTo(line, kChoiceColumn + valueWidth + 2);
            line += choice.meaning;
            if (choice.isDefault) {
                padTo(line, kChoiceColumn + valueWidth + 2 + meaningWidth + 2);
                line += tr("(the default)");
            }
            while (!line.empty() && line.back() == ' ') line.pop_back();
            out += line + "\n";
        }
        // Without this the last choice would still be pending, and appendHelpLines would print it
        // a second time in front of the text after the choices.
        line.clear();
    }
    if (option.afterChoices) appendHelpLines(out, line, tr(option.afterChoices));
}

}  // namespace

// Returns an empty string when there is nothing to say. For each option the format is looked at
// first and what the program draws second, so one option gives at most one line.
std::string unusedStyleWarnings(const run::Program& program, const ConversionRequest& request,
                                std::string_view documentName) {
    const std::string name(program.name);
    // formatFor is also what convertOne asks for the format to write, so the warnings speak of the
    // document that will really be made.
    const documents::FormatFacts& facts = documents::factsOf(formatFor(request, documentName));
    const std::string title(facts.title);
    std::string warnings;
    if (request.colour && !facts.colours)
        warnings += formatted(tr("%s: %s has no styles: --color is ignored\n"), name.c_str(), title.c_str());
    // A width of 0 means that none was given; a width from the command line starts at 1.
    if (request.width != 0 && !facts.widths)
        warnings += formatted(tr("%s: %s has no styles: --width is ignored\n"), name.c_str(), title.c_str());
    else if (request.width != 0 && program.draws != run::Program::Draws::LineThroughRecords)
        warnings += formatted(tr("%s: the points have no line: --width is ignored\n"), name.c_str());
    // The reverse of the width: points can take a colour each but have no line to widen, while a
    // line has a width but a single colour.
    if (request.colourBy && !facts.colours)
        warnings += formatted(tr("%s: %s has no styles: --color-by is ignored\n"), name.c_str(), title.c_str());
    else if (request.colourBy && program.draws == run::Program::Draws::LineThroughRecords)
        warnings += formatted(tr("%s: the line has one colour: --color-by is ignored\n"), name.c_str());
    return warnings;
}

std::string helpText(const run::Program& program) {
    const std::string name(program.name);
    const std::string titles = formatList(&documents::FormatFacts::title, tr("%s or %s"));
    const std::string holds =
        program.draws == run::Program::Draws::LineThroughRecords
            ? formatted(tr("Converts each LIST of surveyed points into a document holding one line\n"
                           "through the records in list order: %s (see -t).\n"),
                        titles.c_str())
            : formatted(tr("Converts each LIST of surveyed points into a document with a point for\n"
                           "every record, named after the record's id: %s (see -t).\n"),
                        titles.c_str());
    std::string options;
    for (const OptionDeclaration& option : optionDeclarations()) appendOption(options, option, program);
    // Picks both the wording of code 255 and the examples further down, so that the two speak of
    // the same platform.
    const bool cmd = os::userShell() == os::Shell::Cmd;
    // Pieces that pass through formatted write a literal percent sign as %%, so the cmd.exe loop
    // is shown with %f and the Makefile rule as %.kml: %.txt. The exit codes and the options are
    // joined unformatted, where a percent sign stands for itself. Both sets of examples take the
    // program's name four times, and a translation must keep all four %s.
    return formatted(tr("Usage: %s [OPTION]... LIST...\n"), name.c_str()) + holds +
           formatted(tr("\n"
                        "Run without arguments, %s asks for the names and the form in its\n"
                        "dialogue on the terminal.\n"
                        "\n"),
                     name.c_str()) +
           options +
           std::string(tr("\n"
                        "Without -o, each LIST's document goes beside it, named as the list with its\n"
                        "extension replaced by the format's (points.txt -> points.kml). LIST - is\n"
                        "standard input; its document is standard output unless -o names one.\n"
                        "A document is written whole or not at all; one on standard output keeps\n"
                        "what was written before a failure, but a KMZ, a zip completed at its end,\n"
                        "goes only to a file, and one cut short is taken back.\n"
                        "\n"
                        "Exit status (with several lists, the code of the first that failed):\n"
                        "    0  every list was converted\n"
                        "    2  file not found\n"
                        "    3  path not found\n"
                        "    4  too many open files\n"
                        "    5  access denied, a folder, or a document that is the list itself\n"
                        "   64  the arguments cannot be used\n"
                        "  101  the disk is full, or the file size limit is reached\n"
                        "  106  a token is not a valid number, or the list ends inside a record\n"
                        "       (with -z, or a record's line ends before its height)\n"
                        "  205  a number is too large (1.7E38 and beyond; a height of -z, 1E18)\n"
                        "  207  a point cannot be transformed to WGS 84\n")) +
           // The stops and the examples as the platform's users know them:
           // signals and a POSIX shell, or the console's keys and cmd.exe.
           (cmd ? tr("  255  stopped by Ctrl+C or Ctrl+Break, or the console window closed\n")
                : tr("  255  stopped by SIGINT, SIGTERM or a hang-up\n")) +
           tr("other  the system's own error number\n"
              "\n"
              "Examples:\n") +
           (cmd ? formatted(tr("  %s -f 2 survey.txt          writes survey.kml\n"
                               "  %s -q lists\\*.txt          every list of the folder lists\n"
                               "  for %%f in (*.txt) do @%s -q \"%%f\" || echo %%f failed\n"
                               "  %s -f 3 - < points.txt > points.kml\n"),
                            name.c_str(), name.c_str(), name.c_str(), name.c_str())
                : formatted(tr("  %s -f 2 survey.txt          writes survey.kml\n"
                               "  for f in lists/*.txt; do %s -q \"$f\" || echo \"$f failed\"; done\n"
                               "  %%.kml: %%.txt ; %s -q -o $@ $<      a Makefile rule\n"
                               "  gunzip -c points.txt.gz | %s -f 3 - > points.kml\n"),
                            name.c_str(), name.c_str(), name.c_str(), name.c_str()));
}

// The first line stays outside tr and so reads the same in every language; the notice after it can
// be translated.
std::string versionText(const run::Program& program) {
    return std::string(program.name) + " (" + COMMAND_LINE_PACKAGE_NAME + ") " + COMMAND_LINE_VERSION + "\n" +
           tr("Copyright (C) 2026 the coordinate-kml authors.\n"
              "License MIT: <https://opensource.org/licenses/MIT>.\n"
              "This is free software: you are free to change and redistribute it.\n"
              "There is NO WARRANTY, to the extent permitted by law.\n");
}

}  // namespace command_line

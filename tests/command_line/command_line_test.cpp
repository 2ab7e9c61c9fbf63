// The arguments of the command-line mode, case by case, and the rule that
// names a list's document.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "command_line/command_line.h"

namespace {

using command_line::Command;
using command_line::ConversionRequest;
using command_line::UsageError;
using source::AngleForm;
using Problem = command_line::UsageError::Problem;

// The words are the arguments alone, with no program name in front, so an empty vector stands for
// a run with nothing after the name. The pointers handed on lead into the caller's strings, which
// must outlive the call; here they are table rows, or temporaries that last to the end of the full
// expression.
Command parse(const std::vector<std::string>& words) {
    std::vector<const char*> arguments;
    // The reference matters: c_str() of a copy made for each turn would dangle as soon as that
    // turn ends.
    for (const std::string& word : words) arguments.push_back(word.c_str());
    return command_line::parseCommandLine(arguments);
}

// One row: the words given and the request expected from them. An output of std::nullopt means
// that no -o was read, which is not the same as "-", the name that stands for standard output.
struct RequestCase {
    std::vector<std::string> arguments;
    AngleForm form;
    std::optional<std::string> output;
    bool quiet;
    std::vector<std::string> lists;
};

// Quotes each word, so that a failure message shows empty words and blanks: "-f" and " 2" give
// '-f' ' 2', and no words at all give an empty text.
std::string joined(const std::vector<std::string>& words) {
    std::string text;
    // The inner parentheses make a std::string first; without them the sum would begin by adding
    // two character pointers, which does not compile. The blank depends on the text as the last
    // turn left it, so the first word goes without one.
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + ("'" + word + "'");
    return text;
}

// Compares the form, the output, the quiet flag and the lists; the format, the name, the colour
// and the width have a table of their own further down.
TEST(CommandLine, ReadsEveryWayOfWritingTheOptions) {
    const AngleForm d1 = AngleForm::DecimalDegrees, d2 = AngleForm::DegreesDecimalMinutes,
                    d3 = AngleForm::DegreesMinutesSeconds;
    // Rows without -f expect d1, so decimal degrees are the default, the same form that "-f 1"
    // names. In "-qf2" the q takes no value, so f follows it and takes the rest, "2"; in "-qf"
    // nothing is left and the next word is the value. In "-o -q" the word -q becomes the output's
    // name, so quiet stays false.
    const std::vector<RequestCase> cases = {
        {{"a.txt"}, d1, std::nullopt, false, {"a.txt"}},
        {{"-f", "2", "a.txt"}, d2, std::nullopt, false, {"a.txt"}},
        {{"-f3", "a.txt"}, d3, std::nullopt, false, {"a.txt"}},
        {{"--form=2", "a.txt"}, d2, std::nullopt, false, {"a.txt"}},
        {{"--form", "3", "a.txt"}, d3, std::nullopt, false, {"a.txt"}},
        {{"--fo=3", "a.txt"}, d3, std::nullopt, false, {"a.txt"}},  // a unique beginning
        {{"-f", "2", "-f", "1", "a.txt"}, d1, std::nullopt, false, {"a.txt"}},  // the last one counts
        {{"-o", "out.kml", "a.txt"}, d1, "out.kml", false, {"a.txt"}},
        {{"-oout.kml", "a.txt"}, d1, "out.kml", false, {"a.txt"}},
        {{"--output=out.kml", "a.txt"}, d1, "out.kml", false, {"a.txt"}},
        {{"--output", "-", "a.txt"}, d1, "-", false, {"a.txt"}},
        {{"-o-", "a.txt"}, d1, "-", false, {"a.txt"}},
        {{"-o", "-q", "a.txt"}, d1, "-q", false, {"a.txt"}},  // a value is taken whatever it looks like
        {{"-qf2", "a.txt"}, d2, std::nullopt, true, {"a.txt"}},  // a group, the value at its end
        {{"-qf", "2", "a.txt"}, d2, std::nullopt, true, {"a.txt"}},
        {{"--quiet", "a.txt", "b.txt"}, d1, std::nullopt, true, {"a.txt", "b.txt"}},
        // Options and lists in any order; "-" is a list; "--" ends the options.
        {{"a.txt", "-f", "2", "b.txt", "-q"}, d2, std::nullopt, true, {"a.txt", "b.txt"}},
        {{"-"}, d1, std::nullopt, false, {"-"}},
        {{"-o", "x.kml", "-"}, d1, "x.kml", false, {"-"}},
        {{"--", "-q", "--form=2", "-"}, d1, std::nullopt, false, {"-q", "--form=2", "-"}},
        {{"-f", "2", "--", "--"}, d2, std::nullopt, false, {"--"}},
        {{""}, d1, std::nullopt, false, {""}},  // an empty name is a name, not standard input
    };
    for (const RequestCase& c : cases) {
        const Command command = parse(c.arguments);
        const auto* request = std::get_if<ConversionRequest>(&command);
        // Ends the test at the first row that gives another kind of command, since the checks
        // below dereference the pointer. Those are expectations, so one wrong member does not hide
        // the others.
        ASSERT_NE(request, nullptr) << joined(c.arguments);
        EXPECT_EQ(request->form, c.form) << joined(c.arguments);
        EXPECT_EQ(request->output, c.output) << joined(c.arguments);
        EXPECT_EQ(request->quiet, c.quiet) << joined(c.arguments);
        // The order counts too: lists keep the order of the command line when options stand
        // between them, as in "a.txt -f 2 b.txt -q".
        EXPECT_EQ(request->lists, c.lists) << joined(c.arguments);
    }
}

// In the expected error, the third member, where a row gives it, is the format to suggest
// ("geojson" for json), and the fifth holds the long options a beginning could mean. A row that
// leaves later members out expects what UsageError gives them by default.
struct UsageCase {
    std::vector<std::string> arguments;
    UsageError error;
};

TEST(CommandLine, RefusesWhatCannotBeUsed) {
    // The text depends on the problem: an unknown long option as written, with its value
    // ("--frm=2"); the one letter out of a group ("-x" from "-qx"); an ambiguous beginning without
    // its value ("--c" from "--c=1"); the full name for a unique beginning ("--output" from
    // "--out"). A refused value comes back unchanged, so " 2" keeps its blank. Where no single
    // word is at fault, as with a missing list, it is empty.
    const std::vector<UsageCase> cases = {
        {{}, {Problem::NoList, ""}},
        {{"-q"}, {Problem::NoList, ""}},
        {{"--"}, {Problem::NoList, ""}},
        {{"-x", "a.txt"}, {Problem::UnknownOption, "-x"}},
        {{"-qx", "a.txt"}, {Problem::UnknownOption, "-x"}},
        {{"--frm=2", "a.txt"}, {Problem::UnknownOption, "--frm=2"}},
        {{"--formx", "a.txt"}, {Problem::UnknownOption, "--formx"}},
        // A beginning of several long options names them all.
        {{"--he", "a.txt"}, {Problem::AmbiguousOption, "--he", {}, {}, {"--heights", "--help"}}},
        {{"--c=1", "a.txt"}, {Problem::AmbiguousOption, "--c", {}, {}, {"--crs", "--color", "--columns", "--color-by"}}},
        {{"a.txt", "-f"}, {Problem::MissingValue, "-f"}},
        {{"a.txt", "-o"}, {Problem::MissingValue, "-o"}},
        {{"a.txt", "--output"}, {Problem::MissingValue, "--output"}},
        {{"a.txt", "--out"}, {Problem::MissingValue, "--output"}},
        {{"--quiet=yes", "a.txt"}, {Problem::UnexpectedValue, "--quiet"}},
        {{"--help=1"}, {Problem::UnexpectedValue, "--help"}},
        {{"-f", "4", "a.txt"}, {Problem::BadForm, "4"}},
        {{"-f0", "a.txt"}, {Problem::BadForm, "0"}},
        {{"--form=", "a.txt"}, {Problem::BadForm, ""}},
        {{"--form=2.", "a.txt"}, {Problem::BadForm, "2."}},
        {{"-f", " 2", "a.txt"}, {Problem::BadForm, " 2"}},
        {{"-f", "-1", "a.txt"}, {Problem::BadForm, "-1"}},
        {{"-f", "12", "a.txt"}, {Problem::BadForm, "12"}},
        // A format where a form is asked: -t is suggested, as it names it.
        {{"-f", "kml", "a.txt"}, {Problem::FormatForForm, "kml", "kml"}},
        {{"--form=GPX", "a.txt"}, {Problem::FormatForForm, "GPX", "gpx"}},
        {{"-fjson", "a.txt"}, {Problem::FormatForForm, "json", "geojson"}},
        {{"-o", "x.kml", "a.txt", "b.txt"}, {Problem::OutputForSeveral, ""}},
        {{"-o", "-", "-", "-"}, {Problem::OutputForSeveral, ""}},
        // The first of a usage error, a help and a version decides.
        {{"-x", "--help"}, {Problem::UnknownOption, "-x"}},
        {{"-f", "9", "--version"}, {Problem::BadForm, "9"}},
    };
    for (const UsageCase& c : cases) {
        const Command command = parse(c.arguments);
        const auto* error = std::get_if<UsageError>(&command);
        ASSERT_NE(error, nullptr) << joined(c.arguments);
        EXPECT_EQ(*error, c.error) << joined(c.arguments);
    }
}

// What comes first on the line settles the result: "--help -x" is a help although -x is unknown,
// while "-x --help" is refused in the table above. Rules about the line as a whole, such as one
// output for two lists, give way to a help that stands after them.
TEST(CommandLine, HelpAndVersionNeedNoList) {
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"-h"}, {"--help"}, {"--hel"}, {"-qh"}, {"a.txt", "b.txt", "-o", "x", "--help"}, {"--help", "-x"}})
        EXPECT_TRUE(std::holds_alternative<command_line::HelpRequest>(parse(arguments))) << joined(arguments);
    // "--version --help" shows the same order between the two requests: the version stands first
    // and wins.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--version"}, {"--v"}, {"--version", "--help"}})
        EXPECT_TRUE(std::holds_alternative<command_line::VersionRequest>(parse(arguments))) << joined(arguments);
    // After "--" they are lists.
    EXPECT_TRUE(std::holds_alternative<ConversionRequest>(parse({"--", "--help"})));
}

TEST(DocumentName, ReplacesTheListsExtensionBesideIt) {
    // The extension starts at the last dot of the last path part, unless that dot is the part's
    // first character. So "survey.2026.txt" loses only ".txt", "points." loses its bare dot, and
    // "lists.d/points" has no dot after the slash and gets ".kml" added at its end.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"points.txt", "points.kml"},
        {"points", "points.kml"},
        {"points.kml", "points.kml"},  // the list itself, which the run refuses
        {"survey.2026.txt", "survey.2026.kml"},
        {"points.", "points.kml"},
        {"lists/points.txt", "lists/points.kml"},
        {"lists.d/points", "lists.d/points.kml"},  // a dot in a folder is no extension
        {"./points", "./points.kml"},
        {"../points.txt", "../points.kml"},
        {".profile", ".profile.kml"},                  // a leading dot neither
        {"lists/.points.txt", "lists/.points.kml"},
        {"/data/точки.txt", "/data/точки.kml"},
        {"-", "-"},                                    // standard input to standard output
    };
    for (const auto& [list, document] : cases) EXPECT_EQ(command_line::documentNameFor(list), document) << list;

    // With neither an output nor a format set, the document is named after the list. Once the
    // output is set it is taken as it stands, and the list's name no longer matters, even when
    // that is "-".
    ConversionRequest request;
    EXPECT_EQ(command_line::documentFor(request, "a.txt"), "a.kml");
    request.output = "b.kml";
    EXPECT_EQ(command_line::documentFor(request, "a.txt"), "b.kml");
    EXPECT_EQ(command_line::documentFor(request, "-"), "b.kml");
}

// The format, the name and the styles: each spelling, and the values.
TEST(CommandLine, ReadsTheFormatTheNameAndTheStyles) {
    using documents::DocumentFormat;
    // A width of 0 means that none was given. It cannot be mistaken for a given one, because
    // --width=0 is refused.
    struct Case {
        std::vector<std::string> arguments;
        std::optional<DocumentFormat> format;
        std::optional<std::string> name;
        std::optional<std::string> colour;  // as RRGGBBAA, "+" when the alpha was given
        int width;
    };
    // The digits read red, green, blue and, when there are eight, alpha. Six digits get full
    // alpha: "FF8000" becomes "ff8000ff" with no "+", while "0a0B0c80" brings its own 80 and so
    // has the "+". An empty --name is still a given name, expected as "" and not as std::nullopt.
    const std::vector<Case> cases = {
        {{"a.txt"}, std::nullopt, std::nullopt, std::nullopt, 0},
        {{"-t", "kml", "a.txt"}, DocumentFormat::Kml, std::nullopt, std::nullopt, 0},
        {{"-tkmz", "a.txt"}, DocumentFormat::Kmz, std::nullopt, std::nullopt, 0},
        {{"-qtgpx", "a.txt"}, DocumentFormat::Gpx, std::nullopt, std::nullopt, 0},
        {{"--to=geojson", "a.txt"}, DocumentFormat::GeoJson, std::nullopt, std::nullopt, 0},
        {{"--t", "gpx", "a.txt"}, DocumentFormat::Gpx, std::nullopt, std::nullopt, 0},
        // Names in either case, and the extensions without their dots.
        {{"-t", "KML", "a.txt"}, DocumentFormat::Kml, std::nullopt, std::nullopt, 0},
        {{"-t", "GeoJSON", "a.txt"}, DocumentFormat::GeoJson, std::nullopt, std::nullopt, 0},
        {{"--to=json", "a.txt"}, DocumentFormat::GeoJson, std::nullopt, std::nullopt, 0},
        {{"-tJSON", "a.txt"}, DocumentFormat::GeoJson, std::nullopt, std::nullopt, 0},
        {{"-t", "Gpx", "a.txt"}, DocumentFormat::Gpx, std::nullopt, std::nullopt, 0},
        {{"-t", "KMZ", "a.txt"}, DocumentFormat::Kmz, std::nullopt, std::nullopt, 0},
        {{"--name=Път <1>", "a.txt"}, std::nullopt, "Път <1>", std::nullopt, 0},
        {{"--na", "", "a.txt"}, std::nullopt, "", std::nullopt, 0},
        {{"--color=FF8000", "a.txt"}, std::nullopt, std::nullopt, "ff8000ff", 0},
        {{"--color", "0a0B0c80", "a.txt"}, std::nullopt, std::nullopt, "0a0b0c80+", 0},
        // The web's "#" in front: the same order, red first.
        {{"--color=#FF8000", "a.txt"}, std::nullopt, std::nullopt, "ff8000ff", 0},
        {{"--color", "#0a0B0c80", "a.txt"}, std::nullopt, std::nullopt, "0a0b0c80+", 0},
        {{"--width=1", "a.txt"}, std::nullopt, std::nullopt, std::nullopt, 1},
        {{"--w", "100", "a.txt"}, std::nullopt, std::nullopt, std::nullopt, 100},
    };
    for (const Case& c : cases) {
        const Command command = parse(c.arguments);
        const auto* request = std::get_if<ConversionRequest>(&command);
        ASSERT_NE(request, nullptr) << joined(c.arguments);
        EXPECT_EQ(request->format, c.format) << joined(c.arguments);
        EXPECT_EQ(request->name, c.name) << joined(c.arguments);
        // Stays without a value when the request holds no colour, so the rows with std::nullopt
        // also check that none appears unasked.
        std::optional<std::string> colour;
        if (request->colour) {
            // Eight digits, the "+" and the closing zero take ten bytes, as long as each part of
            // the colour fits in two hexadecimal digits.
            char text[16];
            std::snprintf(text, sizeof text, "%02x%02x%02x%02x%s", request->colour->red, request->colour->green,
                          request->colour->blue, request->colour->alpha, request->colour->alphaGiven ? "+" : "");
            colour = text;
        }
        EXPECT_EQ(colour, c.colour) << joined(c.arguments);
        EXPECT_EQ(request->width, c.width) << joined(c.arguments);
    }
}

TEST(CommandLine, RefusesBadFormatsColoursAndWidths) {
    // A format must be a whole name: "jso" is refused, although long options may be shortened. A
    // colour needs exactly six or eight hexadecimal digits after at most one "#", which the
    // error's text keeps. A width is a whole number from 1 to 100 without a leading zero, so 0,
    // 101 and "02" all fail.
    const std::vector<UsageCase> cases = {
        {{"-t", "xml", "a.txt"}, {Problem::BadFormat, "xml"}},
        {{"-t", ".kml", "a.txt"}, {Problem::BadFormat, ".kml"}},
        {{"--to=jso", "a.txt"}, {Problem::BadFormat, "jso"}},
        {{"--to=", "a.txt"}, {Problem::BadFormat, ""}},
        {{"a.txt", "-t"}, {Problem::MissingValue, "-t"}},
        {{"--color=12345", "a.txt"}, {Problem::BadColour, "12345"}},
        {{"--color=1122334", "a.txt"}, {Problem::BadColour, "1122334"}},
        {{"--color=GG0000", "a.txt"}, {Problem::BadColour, "GG0000"}},
        {{"--color=#", "a.txt"}, {Problem::BadColour, "#"}},
        {{"--color=##ff0000", "a.txt"}, {Problem::BadColour, "##ff0000"}},
        {{"--color=#ff000", "a.txt"}, {Problem::BadColour, "#ff000"}},
        {{"--color=ff0000#", "a.txt"}, {Problem::BadColour, "ff0000#"}},
        {{"--color=#1122334455", "a.txt"}, {Problem::BadColour, "#1122334455"}},
        {{"--color=1122334455", "a.txt"}, {Problem::BadColour, "1122334455"}},
        {{"--width=0", "a.txt"}, {Problem::BadWidth, "0"}},
        {{"--width=101", "a.txt"}, {Problem::BadWidth, "101"}},
        {{"--width=02", "a.txt"}, {Problem::BadWidth, "02"}},
        {{"--width=2.5", "a.txt"}, {Problem::BadWidth, "2.5"}},
        {{"--width=-3", "a.txt"}, {Problem::BadWidth, "-3"}},
        {{"--width=", "a.txt"}, {Problem::BadWidth, ""}},
        {{"a.txt", "--name"}, {Problem::MissingValue, "--name"}},
    };
    for (const UsageCase& c : cases) {
        const Command command = parse(c.arguments);
        const auto* error = std::get_if<UsageError>(&command);
        ASSERT_NE(error, nullptr) << joined(c.arguments);
        EXPECT_EQ(*error, c.error) << joined(c.arguments);
    }
}

// Two directions: documentNameFor turns a format into an extension, and formatFor finds the format
// from the request or, failing that, from the document's name.
TEST(DocumentName, TheFormatGivesTheExtensionAndTheExtensionTheFormat) {
    using documents::DocumentFormat;
    EXPECT_EQ(command_line::documentNameFor("points.txt", DocumentFormat::Kmz), "points.kmz");
    EXPECT_EQ(command_line::documentNameFor("points", DocumentFormat::GeoJson), "points.geojson");
    EXPECT_EQ(command_line::documentNameFor("a.b/points.txt", DocumentFormat::Gpx), "a.b/points.gpx");
    // Standard output has no extension to change, so "-" stays "-" whatever the format.
    EXPECT_EQ(command_line::documentNameFor("-", DocumentFormat::Gpx), "-");

    ConversionRequest request;
    request.format = DocumentFormat::Gpx;
    EXPECT_EQ(command_line::documentFor(request, "a.txt"), "a.gpx");
    // The format set above stays in place, so the request now names GPX while its output ends in
    // ".kml"; the next check needs that conflict.
    request.output = "b.kml";
    EXPECT_EQ(command_line::formatFor(request, "b.kml"), DocumentFormat::Gpx);  // -t decides over the name
    // With no format in the request, the name passed in decides. The second check passes
    // "b.geojson" while the output is still "b.kml", so it is the argument that counts and not the
    // request's output.
    request.format.reset();
    EXPECT_EQ(command_line::formatFor(request, "b.kml"), DocumentFormat::Kml);
    EXPECT_EQ(command_line::formatFor(request, "b.geojson"), DocumentFormat::GeoJson);
}

}  // namespace

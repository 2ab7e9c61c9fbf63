#include "command_line/command_line_text.h"

#include "command_line/messages.h"

namespace command_line {
namespace {

// "--form" from "--form", 'f' from "-f".
bool isLong(const std::string& option) { return option.size() > 2 && option[1] == '-'; }
char shortLetter(const std::string& option) { return option.size() > 1 ? option[1] : '?'; }

std::string whatIsWrong(const UsageError& error) {
    const std::string& subject = error.subject;
    switch (error.problem) {
    case UsageError::Problem::UnknownOption:
        if (isLong(subject)) return formatted(tr("unrecognized option '%s'"), subject.c_str());
        return formatted(tr("invalid option -- '%c'"), shortLetter(subject));
    case UsageError::Problem::AmbiguousOption:
        return formatted(tr("option '%s' is ambiguous"), subject.c_str());
    case UsageError::Problem::MissingValue:
        if (isLong(subject)) return formatted(tr("option '%s' requires an argument"), subject.c_str());
        return formatted(tr("option requires an argument -- '%c'"), shortLetter(subject));
    case UsageError::Problem::UnexpectedValue:
        return formatted(tr("option '%s' doesn't allow an argument"), subject.c_str());
    case UsageError::Problem::BadForm:
        return formatted(tr("invalid angle form '%s': the forms are 1, 2 and 3"), subject.c_str());
    case UsageError::Problem::BadFormat:
        return formatted(tr("invalid document format '%s': the formats are kml, kmz, geojson and gpx"),
                         subject.c_str());
    case UsageError::Problem::BadColour:
        return formatted(tr("invalid colour '%s' for --color: give RRGGBB or RRGGBBAA in hexadecimal"),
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
    case UsageError::Problem::NoColourColumn:
        return formatted(tr("the list \"%s\" has no column '%s' for --color-by"), error.other.c_str(), subject.c_str());
    case UsageError::Problem::BadName:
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
        if (error.document.empty())
            return formatted(tr("the lists \"%s\" and \"%s\" both have their document on standard output"),
                             subject.c_str(), error.other.c_str());
        return formatted(tr("the lists \"%s\" and \"%s\" have one document, \"%s\""), subject.c_str(),
                         error.other.c_str(), error.document.c_str());
    case UsageError::Problem::BadCrs:
        return formatted(tr("cannot use the coordinate system '%s': %s"), subject.c_str(), error.other.c_str());
    case UsageError::Problem::FormNeedsDegrees:
        return formatted(tr("forms 2 and 3 are angles in degrees, and the values of '%s' are not: use -f 1"),
                         subject.c_str());
    }
    return {};
}

}  // namespace

std::string usageErrorText(const run::Program& program, const UsageError& error) {
    const std::string name(program.name);
    return name + ": " + whatIsWrong(error) + "\n" +
           formatted(tr("Usage: %s [OPTION]... LIST...\n"), name.c_str()) +
           formatted(tr("Try '%s --help' for more information.\n"), name.c_str());
}

std::string helpText(const run::Program& program) {
    const std::string name(program.name);
    const char* holds = program.draws == run::Program::Draws::LineThroughRecords
                            ? tr("Converts each LIST of surveyed points into a KML document holding one\n"
                                 "line string through the records in list order.\n")
                            : tr("Converts each LIST of surveyed points into a KML document with a\n"
                                 "placemark point for every record, named after the record's id.\n");
    return formatted(tr("Usage: %s [OPTION]... LIST...\n"), name.c_str()) + holds +
           formatted(tr("\n"
                        "Run without arguments, %s asks for the names and the form in its\n"
                        "dialogue on the terminal.\n"
                        "\n"
                        "  -f, --form=N           the angle form of the lists, as the dialogue's keys:\n"
                        "                           1  id lat lon                       (the default)\n"
                        "                           2  id latD latM lonD lonM\n"
                        "                           3  id latD latM latS lonD lonM lonS\n"
                        "                         1 is decimal degrees, 2 degrees and decimal\n"
                        "                         minutes, 3 degrees, minutes and decimal seconds\n"
                        "  -o, --output=DOCUMENT  the document of the one LIST; - is standard output\n"
                        "  -c, --crs=CRS          the coordinate reference system of the lists: an\n"
                        "                         authority code (EPSG:7801, EPSG:32635), a PROJ\n"
                        "                         string or WKT; the values in its own axis order\n"
                        "                         (default: EPSG:4326, WGS 84 latitude then longitude)\n"
                        "      --swap-axes        the two values in the other order than the system's\n"
                        "  -z, --heights          a height in metres after each record's coordinates\n"
                        "  -q, --quiet            no progress line and no warnings\n"
                        "  -t, --to=FORMAT        the documents' format: kml (the default), kmz,\n"
                        "                         geojson or gpx; without -t the extension of the\n"
                        "                         document's name decides (.kmz, .geojson or .json,\n"
                        "                         .gpx)\n"
                        "      --name=TEXT        the document's name, and the line's\n"
                        "      --color=RRGGBB     the colour of the icons or of the line, in\n"
                        "                         hexadecimal; RRGGBBAA gives an opacity too\n"
                        "      --width=N          the line's width in pixels, 1 to 100\n"
                        "  -h, --help             show this help and end\n"
                        "      --version          show the version and end\n"
                        "\n"
                        "Without -o, each LIST's document goes beside it, named as the list with its\n"
                        "extension replaced by the format's: .kml, .kmz, .geojson or .gpx\n"
                        "(points.txt -> points.kml). LIST - is standard input; its document is\n"
                        "standard output unless -o names one. A document is written whole or not at\n"
                        "all; one on standard output keeps what was written before a failure, but\n"
                        "a KMZ, a zip completed at its end, goes only to a file, and one cut short\n"
                        "is taken back.\n"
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
                        "  205  a number is too large (1.7E38 and beyond)\n"
                        "  207  a point cannot be transformed to WGS 84\n"
                        "  255  stopped by SIGINT, SIGTERM or a hang-up\n"
                        "other  the system's own error number\n"
                        "\n"
                        "Examples:\n"
                        "  %s -f 2 survey.txt          writes survey.kml\n"
                        "  for f in lists/*.txt; do %s -q \"$f\" || echo \"$f failed\"; done\n"
                        "  %%.kml: %%.txt ; %s -q -o $@ $<      a Makefile rule\n"
                        "  gunzip -c points.txt.gz | %s -f 3 - > points.kml\n"),
                     name.c_str(), name.c_str(), name.c_str(), name.c_str(), name.c_str()) +
           tr("\n"
              "Lists as instruments and spreadsheets write them (a LIST named .csv or .tsv,\n"
              "or --from=csv): a row per point, the cells split by a comma, a semicolon, a\n"
              "tab or blanks, quoted as spreadsheets quote them; a header names the columns.\n"
              "  -i, --from=KIND        plain (the list above; the default) or csv\n"
              "      --separator=SEP    , or ; or tab or space (default: found from the rows)\n"
              "      --columns=ROLES    the columns' roles in order: name, lat, lon, north,\n"
              "                         east, h, code, desc, or - to skip one\n"
              "      --decimal-comma    a comma is the decimal point in every number\n"
              "      --color-by=COLUMN  a colour of a fixed palette per value of the column\n");
}

std::string versionText(const run::Program& program) {
    return std::string(program.name) + " (" + COMMAND_LINE_PACKAGE_NAME + ") " + COMMAND_LINE_VERSION + "\n" +
           tr("Copyright (C) 2026 the coordinate-kml authors.\n"
              "License MIT: <https://opensource.org/licenses/MIT>.\n"
              "This is free software: you are free to change and redistribute it.\n"
              "There is NO WARRANTY, to the extent permitted by law.\n");
}

}  // namespace command_line

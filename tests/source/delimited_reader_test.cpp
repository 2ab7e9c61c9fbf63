/*
 * Feeds delimited text from memory to DelimitedReader and compares the separators, columns,
 * records and errors that come out. Most tests are tables: readAll turns good input into plain
 * strings, and failureOf turns bad input into its error and the place of the last token. Both keep
 * the order the reader needs: a supplier is opened, start is called with the rules, and then
 * records are read until atEndOfRecords. One test instead runs the same digits through
 * SourceReader and takes its values and errors as the expected ones. Each case builds its own
 * reader, so nothing carries over from one to the next.
 */
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "errors/run_error.h"
#include "numbers/number_text.h"
#include "source/cell_numbers.h"
#include "source/delimited_reader.h"
#include "source/source_reader.h"
#include "support/caught_error.h"
#include "support/memory_source.h"

namespace {

using errors::FailSite;
using source::ColumnRole;
using source::DelimitedReader;
using source::DelimitedRules;
using source::Separator;
using testing_support::MemorySupplier;

// formatSixDecimals returns the length it wrote, and the string is cut by that, not by a null in
// the buffer.
std::string fixed6(const numbers::Coordinate& v) {
    char buffer[numbers::kNumberTextCapacity];
    return std::string(buffer, numbers::formatSixDecimals(buffer, v));
}

// A record as text: "name|lat|lon|height|cell;cell".
struct Read {
    std::vector<std::string> records;
    std::vector<std::string> columns;  // the carried columns' names
    Separator separator = Separator::Comma;
    bool header = false;
};

// piece is the most the supplier hands over at a time; the default of 1 << 20 is larger than any
// text here, so the text comes whole unless a test asks for small pieces.
Read readAll(const std::string& text, DelimitedRules rules = {}, std::size_t piece = 1 << 20) {
    DelimitedReader reader;
    reader.openSupplier(std::make_unique<MemorySupplier>(text, piece));
    // The separator, the header and the carried columns are settled by start, so they are asked
    // for after it and before the first record.
    reader.start(rules);
    Read read;
    read.separator = reader.separator();
    read.header = reader.hasHeader();
    for (const auto& column : reader.carried()) read.columns.push_back(column.name);
    while (!reader.atEndOfRecords()) {
        const numbers::SourceRecord r = reader.readRecord();
        const numbers::RecordTexts& t = reader.texts();
        std::string line = std::string(t.name) + "|" + fixed6(r.lat) + "|" + fixed6(r.lon);
        // The height is written only when the reader says it has one, so a third number in an
        // expected record also shows that heights were turned on, by the rules or by the header.
        if (reader.heights()) line += "|" + fixed6(r.height);
        // The first carried cell follows a bar and the later ones a semicolon: TREE and by the
        // road give "|TREE;by the road". With no carried cells the line ends after the numbers.
        for (std::size_t i = 0; i < t.cellCount; ++i) line += (i ? ";" : "|") + std::string(t.cells[i]);
        read.records.push_back(line);
    }
    return read;
}

// line and column count from 1 and point at the start of the cell at fault; bytes is that cell as
// it stood in the text, with its opening quote if it had one.
struct Failure {
    int code;
    FailSite site;
    std::uint64_t line, column;
    std::string bytes;
};

// start is inside the caught step because a bad header can already fail there. The place is asked
// for after the error, and its bytes are copied into a string because the reader ends with this
// function.
Failure failureOf(const std::string& text, DelimitedRules rules = {}) {
    DelimitedReader reader;
    reader.openSupplier(std::make_unique<MemorySupplier>(text, 1 << 20));
    const errors::RunError error = testing_support::caughtRunError([&] {
        reader.start(rules);
        while (!reader.atEndOfRecords()) reader.readRecord();
    });
    const source::TokenPlace place = reader.lastTokenPlace();
    return Failure{error.code, error.site, place.line, place.column, std::string(place.bytes())};
}

// In "1;42,5;23,25" commas and semicolons both give three cells on each line, and the semicolon
// must win, or the decimal commas would be taken for separators.
TEST(DelimitedReader, SeparatorsAreFoundFromTheFirstLines) {
    struct Case {
        const char* text;
        Separator separator;
    } cases[] = {
        {"1,42.5,23.25\n2,42.6,23.3\n", Separator::Comma},
        {"1;42,5;23,25\n2;42,6;23,3\n", Separator::Semicolon},
        {"1\t42.5\t23.25\n", Separator::Tab},
        {"1   42.5  23.25\n2 42.6 23.3\n", Separator::Blanks},
        // A comma in a quoted cell does not split it; the semicolon does.
        {"\"a,b\";42,5;23\n\"c\";1;2\n", Separator::Semicolon},
        // Commas split every line into three, semicolons only the first.
        {"a;b,1,2\nc,3,4\n", Separator::Comma},
        // Decimal commas after a byte order mark.
        {"\xEF\xBB\xBF" "1;42,69853321;23,32013912;650,112\n", Separator::Semicolon},
    };
    // The lines looked at are the same however the bytes arrive.
    for (const Case& c : cases)
        for (std::size_t piece : {std::size_t(1) << 20, std::size_t(1), std::size_t(2)})
            EXPECT_EQ(readAll(c.text, {}, piece).separator, c.separator) << c.text << " by " << piece;
}

// A blank line or a row of empty cells gives no record, and a last row without a line end still
// gives one. Names stay text, so 007 keeps its zeros. Inside quotes the pair CR LF becomes a
// single blank.
TEST(DelimitedReader, CellsAreSplitAndQuotedAsSpreadsheetsWriteThem) {
    struct Case {
        const char* text;
        std::vector<std::string> records;
    } cases[] = {
        {"T12,42.5,23.25\r\nOT-5,-1,2\r\n", {"T12|42.500000|23.250000", "OT-5|-1.000000|2.000000"}},
        // LF, CR, blank lines, rows of empty cells, blanks around cells.
        {"\n a , 42.5 ,23.25 \r\r\n,,\n007,1,2", {"a|42.500000|23.250000", "007|1.000000|2.000000"}},
        // Quotes: "" is a quote, separators and line ends inside (a blank
        // in the text); a quote inside an unquoted cell is an ordinary byte.
        {"\"A,\"\"B\"\"\",1,2,\"two\r\nlines\",5\"x\n",
         {"A,\"B\"|1.000000|2.000000|two lines;5\"x"}},
        // A byte order mark, and a Ctrl+Z ending the data.
        {"\xEF\xBB\xBFp,1,2\n\x1Aq,3,4\n", {"p|1.000000|2.000000"}},
        // An empty name leaves the point unnamed.
        {",1,2\n", {"|1.000000|2.000000"}},
    };
    // Pieces of one byte part each CR from its LF, the two quotes of a doubled one and the three
    // bytes of the byte order mark, so the reader must carry its state from piece to piece.
    for (const Case& c : cases)
        for (std::size_t piece : {std::size_t(1) << 20, std::size_t(1)})
            EXPECT_EQ(readAll(c.text, {}, piece).records, c.records) << c.text << " by " << piece;
}

// Rules changed from the defaults by `change`.
template <typename Change>
DelimitedRules rulesWith(Change change) {
    DelimitedRules rules;
    change(rules);
    return rules;
}

// Values go by the heading, not by the position: in the first case Easting 23.25 comes first in
// the row, yet the record has 42.5 as lat and 23.25 as lon.
TEST(DelimitedReader, HeadersNameTheColumnsInEnglishAndBulgarian) {
    struct Case {
        const char* text;
        DelimitedRules rules;
        std::vector<std::string> records;
        std::vector<std::string> columns;
    } cases[] = {
        // A GNSS controller's export: the height read without -z, the rest carried.
        {"Name,Code,Easting,Northing,Elevation,Description\nP1,TREE,23.25,42.5,650.1,by the road\n",
         {}, {"P1|42.500000|23.250000|650.100000|TREE;by the road"}, {"Code", "Description"}},
        {"Точка;Ширина;Дължина;Кота;Бележка\nРГО1;42,69853321;23,32013912;650,112;ъгъл\n",
         {}, {"РГО1|42.698533|23.320139|650.112000|ъгъл"}, {"Бележка"}},
        // A geographic system reads latitude and longitude, the grid's
        // columns are carried.
        {"id,lat,lon,x,y\n1,42.5,23.25,4700000,300000\n", {}, {"1|42.500000|23.250000|4700000;300000"}, {"x", "y"}},
        // A grid with its first value the easting: the order is the system's.
        {"id,lat,lon,N,E\n1,42.5,23.25,4700000,300000\n", rulesWith([](DelimitedRules& r) {
             // With angles off the headings N and E are the coordinates, and lat and lon are
             // carried as text. northFirst false puts the easting 300000 in the record's first
             // value, although N stands first in the row.
             r.angles = false;
             r.northFirst = false;
         }),
         {"1|300000.000000|4700000.000000|42.5;23.25"}, {"lat", "lon"}},
        // --columns gives the roles, and skips a column with "-".
        {"1,x,42.5,23.25,7\n", rulesWith([](DelimitedRules& r) {
             // Four roles for five cells: the skipped x appears nowhere, and the fifth cell,
             // beyond the list, is carried as column5 after its position counted from 1.
             r.columns = {ColumnRole::Name, ColumnRole::Skip, ColumnRole::Latitude, ColumnRole::Longitude};
         }),
         {"1|42.500000|23.250000|7"}, {"column5"}},
        // --columns over a header: the roles given, the header's names kept.
        {"Name,X,Y,Note\nA,42.5,23.25,n\n", rulesWith([](DelimitedRules& r) {
             // The first line is still known as a header and gives no record, though the roles do
             // not come from it; the fourth column has no role in the list and keeps its name,
             // Note.
             r.columns = {ColumnRole::Name, ColumnRole::Latitude, ColumnRole::Longitude};
         }),
         {"A|42.500000|23.250000|n"}, {"Note"}},
        // No header: the plain list's order, -z, then every cell by its position.
        {"1,42.5,23.25,650,a\n", rulesWith([](DelimitedRules& r) { r.heights = true; }), {"1|42.500000|23.250000|650.000000|a"}, {"column5"}},
    };
    for (const Case& c : cases) {
        const Read read = readAll(c.text, c.rules);
        EXPECT_EQ(read.records, c.records) << c.text;
        EXPECT_EQ(read.columns, c.columns) << c.text;
    }
}

// 42°41'54.72" is 42 + 41/60 + 54.72/3600 = 42.698533. The hemisphere letter may stand before or
// after, in Latin or Cyrillic, and W, З and Ю make the value negative. -0°30' is -0.5, so the sign
// must survive a zero degree; 42°30" has no minutes and gives 42 + 30/3600 = 42.008333.
TEST(DelimitedReader, AnglesInCellsTakeSignsOfDegreesAndHemisphereLetters) {
    struct Case {
        const char* lat;
        const char* lon;
        const char* expected;  // "lat|lon"
    } cases[] = {
        {"42°41'54.72\"N", "23°19'12.5\"E", "42.698533|23.320139"},
        {"N42°41.912'", "W79°58′56″", "42.698533|-79.982222"},
        {"42 41 54.72 С", "И 23 19 12.5", "42.698533|23.320139"},
        {"42d41m54.72s Ю", "З23º19.2083", "-42.698533|-23.320138"},
        {"-0°30'", "5.", "-0.500000|5.000000"},
        {"42°30\"", "1e1", "42.008333|10.000000"},
    };
    for (const Case& c : cases) {
        const std::string text = std::string("p;") + c.lat + ";" + c.lon + "\n";
        EXPECT_EQ(readAll(text).records, std::vector<std::string>{std::string("p|") + c.expected}) << text;
    }
}

// For a missing cell the place is just past the end of the row, with no bytes: "b,1" has three
// characters, so column 4. An open quote takes everything to the end of the data as its cell. An
// angle is refused for an east letter on a latitude, for a sign together with a letter, and for 60
// minutes.
TEST(DelimitedReader, BadRowsStopAtTheirCell) {
    struct Case {
        const char* text;
        DelimitedRules rules;
        FailSite site;
        int code;
        std::uint64_t line, column;
        const char* bytes;
    } cases[] = {
        {"a,1,2\nb,1\n", {}, FailSite::SourceCells, 106, 2, 4, ""},
        // A first row of numbers is no header, however few its cells.
        {"42.5,23.3\n", {}, FailSite::SourceCells, 106, 1, 10, ""},
        {"a,42.5,23.3\n", DelimitedRules{.heights = true}, FailSite::SourceCells, 106, 1, 12, ""},
        {"a,1,2\nb,\"1,2\n", {}, FailSite::SourceQuote, 106, 2, 3, "\"1,2\n"},
        {"a,1,2\nb,1,2x\n", {}, FailSite::SourceReal, 106, 2, 5, "2x"},
        {"a;1;2,5.1\n", {}, FailSite::SourceReal, 106, 1, 5, "2,5.1"},
        {"a,1,1E39\n", {}, FailSite::SourceStore, 205, 1, 5, "1E39"},
        {"a,42E,23\n", {}, FailSite::SourceAngle, 106, 1, 3, "42E"},
        {"a,-42S,23\n", {}, FailSite::SourceAngle, 106, 1, 3, "-42S"},
        {"a,42°60',23\n", {}, FailSite::SourceAngle, 106, 1, 3, "42°60'"},
        {"Point,Code,Remark\n1,2,3\n", {}, FailSite::SourceHeader, 106, 1, 1, "Point"},
        {"name,lat,lon\nРГО\x01,1,2\n", {}, FailSite::SourceText, 106, 2, 1, "РГО\x01"},
    };
    for (const Case& c : cases) {
        const Failure f = failureOf(c.text, c.rules);
        EXPECT_EQ(f.site, c.site) << c.text;
        EXPECT_EQ(f.code, c.code) << c.text;
        EXPECT_EQ(f.line, c.line) << c.text;
        EXPECT_EQ(f.column, c.column) << c.text;
        EXPECT_EQ(f.bytes, c.bytes) << c.text;
    }
}

TEST(DelimitedReader, AHeaderWithNoCoordinatesListsItsCells) {
    DelimitedReader reader;
    reader.openSupplier(std::make_unique<MemorySupplier>("Point;Code\n", 1 << 20));
    // The error itself is dropped here: what counts is that the heading cells can still be asked
    // for after start has failed.
    testing_support::caughtRunError([&] { reader.start({}); });
    EXPECT_EQ(reader.headerCells(), "\"Point\", \"Code\"");
}

// The plain list and the delimited one of the same digits give the same
// stored values, and refuse the same tokens with the same codes.
TEST(DelimitedReader, ReadsTheSameDigitsAsThePlainList) {
    // Each token stands as the latitude beside a fixed longitude. The list mixes tokens that are
    // read with tokens that are refused and does not say which is which, as the plain reader
    // decides that.
    const char* tokens[] = {"42.698533", "-0", "-0.5", ".5", "5.", "4.25E1", "1234567.1234567", "12345678.5",
                            "0.000000049999", "1E36", "1.0000001E36", "99999999999999999999999", "1E-4998",
                            "+7", "1E39", "1e4999", "42.5x", "--1", "", "."};
    for (const char* lat : tokens) {
        const std::string plain = std::string("1 ") + lat + " 23.25\n";
        const std::string cells = std::string("1,") + lat + ",23.25\n";
        source::SourceReader reference;
        testing_support::openText(reference, plain);
        std::optional<numbers::SourceRecord> expected;
        // runErrorOf gives no value when the step passes; when it throws, expected stays empty and
        // must not be read.
        const std::optional<errors::RunError> plainError = testing_support::runErrorOf([&] {
            expected = reference.readRecord(source::AngleForm::DecimalDegrees);
        });
        DelimitedReader reader;
        reader.openSupplier(std::make_unique<MemorySupplier>(cells, 1 << 20));
        std::optional<numbers::SourceRecord> got;
        const std::optional<errors::RunError> cellError = testing_support::runErrorOf([&] {
            reader.start({});
            if (!reader.atEndOfRecords()) got = reader.readRecord();
        });
        // "1  23.25" gives the plain reader 23.25 as the latitude, so its outcome says nothing
        // about an empty cell, and only the delimited reader's error is looked at.
        if (std::string(lat).empty()) {
            // An empty cell is no token: the plain list reads on to the next.
            ASSERT_TRUE(cellError) << "empty";
            EXPECT_EQ(cellError->code, 106);
            continue;
        }
        // Either both readers refused the token or neither did; the branches below rely on this
        // when they look into both errors or both records.
        ASSERT_EQ(plainError.has_value(), cellError.has_value()) << lat;
        if (plainError) {
            EXPECT_EQ(plainError->code, cellError->code) << lat;
            EXPECT_EQ(plainError->site, cellError->site) << lat;
        } else {
            // The stored values are compared as well as their text, because six decimals can hide
            // a difference: 0.000000049999 prints as 0.000000.
            EXPECT_EQ(expected->lat, got->lat) << lat;
            EXPECT_EQ(fixed6(expected->lat), fixed6(got->lat)) << lat;
            EXPECT_EQ(fixed6(expected->lon), fixed6(got->lon)) << lat;
        }
    }
    // Composed angles: forms 2 and 3 against their cells.
    struct Composed {
        // The same angles twice: as separate tokens whose count per angle is set by form, and as
        // cells that carry their own signs. A part left out of a cell counts as zero: -0°30' must
        // equal the tokens -0 30 0.
        const char* plain;
        source::AngleForm form;
        const char* cell;
    } composed[] = {
        {"1 42 41.912 23 19.2083", source::AngleForm::DegreesDecimalMinutes, "1,42°41.912',23°19.2083'"},
        {"1 42 41 54.72 -23 19 12.5", source::AngleForm::DegreesMinutesSeconds, "1,42°41'54.72\",-23°19'12.5\""},
        {"1 -0 30 0 0 0 1E-3", source::AngleForm::DegreesMinutesSeconds, "1,-0°30',0 0 1E-3"},
        {"1 1.7E38 30 1 1", source::AngleForm::DegreesDecimalMinutes, "1,1.7E38°30',1°1'"},
        {"1 1E38 30 1 1", source::AngleForm::DegreesDecimalMinutes, "1,1E38°30',1°1'"},
    };
    for (const Composed& c : composed) {
        source::SourceReader reference;
        testing_support::openText(reference, c.plain);
        std::optional<numbers::SourceRecord> expected;
        const auto plainError = testing_support::runErrorOf([&] { expected = reference.readRecord(c.form); });
        DelimitedReader reader;
        reader.openSupplier(std::make_unique<MemorySupplier>(c.cell, 1 << 20));
        std::optional<numbers::SourceRecord> got;
        const auto cellError = testing_support::runErrorOf([&] {
            reader.start({});
            if (!reader.atEndOfRecords()) got = reader.readRecord();
        });
        ASSERT_EQ(plainError.has_value(), cellError.has_value()) << c.cell;
        if (plainError) {
            EXPECT_EQ(plainError->code, cellError->code) << c.cell;
            EXPECT_EQ(plainError->site, cellError->site) << c.cell;
        } else {
            // Compared before the text for the longitude too, since here both coordinates are
            // composed of several parts.
            EXPECT_EQ(expected->lat, got->lat) << c.cell;
            EXPECT_EQ(expected->lon, got->lon) << c.cell;
            EXPECT_EQ(fixed6(expected->lat), fixed6(got->lat)) << c.cell;
            EXPECT_EQ(fixed6(expected->lon), fixed6(got->lon)) << c.cell;
        }
    }
}

TEST(DelimitedReader, HeaderNamesMatchWithoutRegardToCase) {
    EXPECT_EQ(source::roleNamed("LATITUDE"), ColumnRole::Latitude);
    EXPECT_EQ(source::roleNamed("ШИРИНА"), ColumnRole::Latitude);
    EXPECT_EQ(source::roleNamed("Изток"), ColumnRole::East);
    EXPECT_EQ(source::roleNamed("Описание"), ColumnRole::Description);
    // The full stop is not ignored, so "Lat." matches no known heading and its column is an
    // ordinary one.
    EXPECT_EQ(source::roleNamed("Lat."), ColumnRole::Other);
    EXPECT_EQ(source::roleOfColumnsEntry("-"), ColumnRole::Skip);
    // The entries of --columns have their own words: "latitude" is good as a heading but gives no
    // role here, so a caller has to test the result before using it.
    EXPECT_FALSE(source::roleOfColumnsEntry("latitude"));
}

}  // namespace

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <ostream>

#include <gtest/gtest.h>
#include <cerrno>
#include <functional>
#include <optional>
#include <sys/stat.h>

#include "errors/run_error.h"
#include "numbers/number_text.h"
#include "source/source_reader.h"
#include "support/caught_error.h"
#include "support/memory_source.h"
#include "support/descriptor_limit.h"
#include "support/temp_dir.h"

namespace {

using errors::FailSite;
using errors::RunError;
using source::AngleForm;
using source::SourceReader;
using testing_support::openText;

std::string fixed6(numbers::SixByteReal v) {
    char buffer[numbers::kNumberTextCapacity];
    return std::string(buffer, numbers::formatFixed(buffer, v, 6));
}

// Runs `read` and returns the RunError code it stopped with, or -1.
int errorCode(const std::function<void()>& read, FailSite* site = nullptr) {
    const std::optional<RunError> error = testing_support::runErrorOf(read);
    if (!error) return -1;
    if (site) *site = error->site;
    return error->code;
}

// Every list test runs twice: in one piece, and handed over byte by byte.
class ByPiece : public ::testing::TestWithParam<std::size_t> {
protected:
    struct Point {
        std::int32_t id;
        std::string lat, lon;
        bool operator==(const Point&) const = default;
        friend void PrintTo(const Point& p, std::ostream* os) { *os << p.id << " " << p.lat << " " << p.lon; }
    };
    std::vector<Point> readAll(const std::string& text, AngleForm form) {
        SourceReader reader;
        openText(reader, text, GetParam());
        std::vector<Point> points;
        while (!reader.atEndOfRecords()) {
            const auto r = reader.readRecord(form);
            points.push_back({r.id, fixed6(r.lat.value()), fixed6(r.lon.value())});
        }
        return points;
    }
};

INSTANTIATE_TEST_SUITE_P(Pieces, ByPiece, ::testing::Values(std::size_t(1) << 20, std::size_t(1)));

TEST_P(ByPiece, LineEndsOfEveryKindEndALine) {
    const std::vector<Point> two = {{1, "42.500000", "23.250000"}, {2, "-1.000000", "2.000000"}};
    for (const char* text : {"1 42.5 23.25\r\n2 -1 2\r\n", "1 42.5 23.25\n2 -1 2\n", "1 42.5 23.25\r2 -1 2\r",
                             "1 42.5 23.25\n2 -1 2", "1\t42.5\t23.25\r\n\r\n\n  \n2 -1 2\r\n   \r\n"})
        EXPECT_EQ(readAll(text, AngleForm::DecimalDegrees), two) << text;
}

TEST_P(ByPiece, RecordsTakeMissingTokensFromLaterLinesAndSkipTheRest) {
    EXPECT_EQ(readAll("1 2\n3\n4 5 6\n", AngleForm::DecimalDegrees),
              (std::vector<Point>{{1, "2.000000", "3.000000"}, {4, "5.000000", "6.000000"}}));
    EXPECT_EQ(readAll("1 2 3 extra words, 9 9\n4 5 6 7\n", AngleForm::DecimalDegrees),
              (std::vector<Point>{{1, "2.000000", "3.000000"}, {4, "5.000000", "6.000000"}}));
}

TEST_P(ByPiece, EndOfDataIsThePhysicalEndOrTheFirstCtrlZ) {
    const std::vector<Point> one = {{1, "2.000000", "3.000000"}};
    EXPECT_EQ(readAll("1 2 3\r\n\x1A" "4 5 6\r\n", AngleForm::DecimalDegrees), one);
    EXPECT_EQ(readAll("1 2 3\x1A", AngleForm::DecimalDegrees), one);
    EXPECT_EQ(readAll("1 2 3", AngleForm::DecimalDegrees), one);
    EXPECT_EQ(readAll("1 2 3\r\n \t\r\n\r\n", AngleForm::DecimalDegrees), one);
    EXPECT_TRUE(readAll("", AngleForm::DecimalDegrees).empty());
    EXPECT_TRUE(readAll("\x1A", AngleForm::DecimalDegrees).empty());
    EXPECT_TRUE(readAll(" \r\n\n\t \x1A 1 2 3", AngleForm::DecimalDegrees).empty());
    // Control bytes other than Ctrl+Z are separators.
    EXPECT_EQ(readAll(std::string("\0\x01 1\x7 2\x1B" "3\x1F", 10), AngleForm::DecimalDegrees), one);
}

// A UTF-8 byte order mark, as editors and spreadsheet exports write one, is
// skipped at the very start of the list; anywhere else, and any part of it,
// belongs to a token, which is then no number.
TEST_P(ByPiece, AByteOrderMarkAtTheVeryStartIsSkipped) {
    const std::vector<Point> one = {{1, "2.000000", "3.000000"}};
    EXPECT_EQ(readAll("\xEF\xBB\xBF" "1 2 3\r\n", AngleForm::DecimalDegrees), one);
    EXPECT_EQ(readAll("\xEF\xBB\xBF" "\r\n\r\n1 2 3", AngleForm::DecimalDegrees), one);
    EXPECT_TRUE(readAll("\xEF\xBB\xBF", AngleForm::DecimalDegrees).empty());
    for (const char* text : {" \xEF\xBB\xBF" "1 2 3", "\xEF\xBB" "1 2 3", "\xEF\xBB", "\xEF\xBB\xBF\xEF\xBB\xBF" "1 2 3",
                             "\xBB\xBF" "1 2 3", "1 2 3\n\xEF\xBB\xBF" "4 5 6"}) {
        SourceReader reader;
        openText(reader, text, GetParam());
        FailSite site{};
        EXPECT_EQ(errorCode([&] { while (!reader.atEndOfRecords()) reader.readRecord(AngleForm::DecimalDegrees); }, &site),
                  106) << testing::PrintToString(std::string(text));
        EXPECT_EQ(site, FailSite::SourceInteger) << testing::PrintToString(std::string(text));
    }
}

TEST_P(ByPiece, AListCutShortInsideARecordIsAnError) {
    for (const char* text : {"1 2", "1 2 3\n4", "1 42 30 23\n"}) {
        SourceReader reader;
        openText(reader, text, GetParam());
        FailSite site{};
        const AngleForm form = std::string(text).size() > 8 ? AngleForm::DegreesDecimalMinutes : AngleForm::DecimalDegrees;
        EXPECT_EQ(errorCode([&] { while (!reader.atEndOfRecords()) reader.readRecord(form); }, &site), 106) << text;
        EXPECT_EQ(site, FailSite::SourceCutShort) << text;
    }
}

// A height is one more token after the angles, read as an angle's token is
// (signs, decimals, an exponent), never composed; a record's line is
// skipped after it.
TEST_P(ByPiece, HeightsFollowTheAnglesInEveryForm) {
    struct Case {
        AngleForm form;
        std::string text;
        std::vector<std::string> heights;
    };
    const std::vector<Case> cases = {
        {AngleForm::DecimalDegrees, "1 42.5 23.25 -12.345\n2 42.5 23.25 +1234.5\r\n3 42.5 23.25 0\n",
         {"-12.345000", "1234.500000", "0.000000"}},
        {AngleForm::DecimalDegrees, "1 42.5 23.25 -0.001 and the rest\n2 42.5 23.25\t  8848.86\n3 1 2 1E3",
         {"-0.001000", "8848.860000", "1000.000000"}},
        {AngleForm::DecimalDegrees, "1 1 2 999999999999999999\n2 1 2 -1E18\n",
         {"999999999999737856.000000", "-999999999999737856.000000"}},  // held just below 10^18
        {AngleForm::DecimalDegrees, "1 42.5 23.25 -0\n2 42.5 23.25 .5\n3 42.5 23.25 123456789.0625\n",
         {"0.000000", "0.500000", "123456789.062500"}},
        {AngleForm::DegreesDecimalMinutes, "1 42 30 -23 15 -3.5\n2 42 30 23 15 550\n", {"-3.500000", "550.000000"}},
        {AngleForm::DegreesMinutesSeconds, "1 42 30 0 23 15 0 2925.125\n", {"2925.125000"}},
    };
    for (const Case& c : cases) {
        SourceReader reader;
        openText(reader, c.text, GetParam());
        std::vector<std::string> heights;
        while (!reader.atEndOfRecords()) heights.push_back(fixed6(reader.readRecord(c.form, true).height.value()));
        EXPECT_EQ(heights, c.heights) << c.text;
        // Without heights the same lists hold no height, and the token
        // after the angles is skipped with the rest of the line.
        SourceReader plain;
        openText(plain, "1 42.5 23.25 -12.345\n", GetParam());
        EXPECT_EQ(fixed6(plain.readRecord(AngleForm::DecimalDegrees).height.value()), "0.000000");
    }
}

// The token counts of the first lines, which tell a list written in another
// form: blank lines left out, CR LF one line end, a line cut off by the
// block's end not counted, a Ctrl+Z ending the last; and nothing is taken.
TEST_P(ByPiece, CountsTheTokensOfTheFirstLines) {
    struct Case {
        std::string text;
        std::uint64_t firstLine;
        std::vector<int> tokens;
    };
    const std::vector<Case> cases = {
        {"1 42 41.912 23 19.2083\r\n2 42 41.9 23 19.2\r\n", 1, {5, 5}},
        {"\n\r\n  \t\n1 2 3\r4 5 6 7\n\n8\n", 4, {3, 4, 1}},
        {"1 2 3\n4 5 6\n7 8 9\n1 2 3\n4 5 6\n7 8 9\n1 2 3\n4 5 6\n7 8 9\n", 1, {3, 3, 3, 3, 3, 3, 3, 3}},
        {"1 2 3\n4 5\x1a" "6 7\n", 1, {3, 2}},
        {"", 0, {}},
    };
    for (const Case& c : cases) {
        SourceReader reader;
        openText(reader, c.text, std::max<std::size_t>(GetParam(), c.text.size()));
        const SourceReader::FirstLines first = reader.firstLines();
        EXPECT_EQ(first.firstLine, c.firstLine) << c.text;
        EXPECT_EQ(std::vector<int>(first.tokens, first.tokens + first.lines), c.tokens) << c.text;
        EXPECT_EQ(reader.bytesTaken(), 0u) << c.text;
    }
    // Only what lies whole in the first block: a last line without its end
    // is not known to be whole until the list's end has been seen.
    SourceReader reader;
    openText(reader, "1 2 3\n4 5 6 7", 8);
    const SourceReader::FirstLines first = reader.firstLines();
    EXPECT_EQ(std::vector<int>(first.tokens, first.tokens + first.lines), std::vector<int>{3});
    // While no line has ended, the reading goes on, however the list comes:
    // a list of one line without its end counts as with it. The records
    // read afterwards are the same.
    for (const std::string text : {"1 42 41.912 23 19.2083", "\r\n\n 1 42 41.912 23 19.2083 ", "\xEF\xBB\xBF" "1 2 3 4 5"}) {
        SourceReader one;
        openText(one, text, GetParam());
        const SourceReader::FirstLines counted = one.firstLines();
        EXPECT_EQ(std::vector<int>(counted.tokens, counted.tokens + counted.lines), std::vector<int>{5}) << text;
        EXPECT_EQ(one.bytesTaken(), text.starts_with("\xEF\xBB\xBF") ? 3u : 0u) << text;  // the mark is passed
        EXPECT_EQ(one.readRecord(AngleForm::DegreesDecimalMinutes).id, 1) << text;
        EXPECT_TRUE(one.atEndOfRecords()) << text;
    }
}

TEST_P(ByPiece, AnglesInPartsComposeWithTheSignOfAnyPart) {
    EXPECT_EQ(readAll("1 42 30 23 15\n"
                      "2 -23 30 -0 30\n"
                      "3 -23 -30 0 -30\n"
                      "4 +5 1.5 -0 0\n",  // a zero angle stays zero
                      AngleForm::DegreesDecimalMinutes),
              (std::vector<Point>{{1, "42.500000", "23.250000"},
                                  {2, "-23.500000", "-0.500000"},
                                  {3, "-23.500000", "-0.500000"},
                                  {4, "5.025000", "0.000000"}}));
    EXPECT_EQ(readAll("1 42 41 54.72 23 19 12.5\n"
                      "2 115 28 16.275 -115 28 16.275\n"
                      "3 0 0 -1 0 -0 36\n"
                      "4 1 19 9.885 23 19 12.5\n",
                      AngleForm::DegreesMinutesSeconds),
              (std::vector<Point>{{1, "42.698533", "23.320139"},
                                  // A composition held in doubles would end in 187.
                                  {2, "115.471188", "-115.471188"},
                                  {3, "-0.000278", "-0.010000"},
                                  // Exactly 1.3194125: degrees and minutes are added
                                  // first, then the seconds; minutes and seconds
                                  // added first would end in 413.
                                  {4, "1.319412", "23.320139"}}));
}

TEST_P(ByPiece, TokensAreTakenWholeWhateverTheirLength) {
    const std::string longId = std::string(39, '0') + "1";
    const std::string longAngle = std::string(69, '0') + "7";
    const std::string longFraction = "0." + std::string(4000, '0') + "1E4000";  // 0.1
    const std::string tinyFraction = "0." + std::string(20000, '0') + "5";      // k needs several reductions
    EXPECT_EQ(readAll(longId + " " + longAngle + " " + longFraction + "\n" + "2 " + tinyFraction + " 1\n",
                      AngleForm::DecimalDegrees),
              (std::vector<Point>{{1, "7.000000", "0.100000"}, {2, "0.000000", "1.000000"}}));
}

TEST_P(ByPiece, ByteAfterALongTokenStillCounts) {
    SourceReader reader;
    openText(reader, "1 " + std::string("1") + std::string(63, '0') + "x 2\n", GetParam());
    EXPECT_EQ(errorCode([&] { reader.readRecord(AngleForm::DecimalDegrees); }), 106);
}

struct PlaceCase {
    std::string text;
    AngleForm form;
    FailSite site;
    std::uint64_t line, column;
    std::string bytes;  // the token's first bytes; empty for a record's place
    bool longer;
};

// A failure names where its token begins, whatever the line ends and however
// the list arrives; a list that ends inside a record names the record, and
// an angle too large once composed names its last part.
TEST_P(ByPiece, AFailureNamesItsTokensPlace) {
    const std::string padding = [] {
        std::string lines;
        for (int i = 0; i < 10921; ++i) lines += "1 1 1\n";  // 65526 bytes
        return lines;
    }();
    std::string paddingInMinutes;
    for (int i = 0; i < 6553; ++i) paddingInMinutes += "1 1 1 1 1\n";  // 65530 bytes
    const AngleForm d1 = AngleForm::DecimalDegrees, d2 = AngleForm::DegreesDecimalMinutes,
                    d3 = AngleForm::DegreesMinutesSeconds;
    const std::vector<PlaceCase> cases = {
        {"7 42.5 23.25\n8 4x2.5 23.25\n", d1, FailSite::SourceReal, 2, 3, "4x2.5", false},
        {"id lat lon\n", d1, FailSite::SourceInteger, 1, 1, "id", false},
        {"1 1 1\r\n2 2 2\r\n3 abc 3\r\n", d1, FailSite::SourceReal, 3, 3, "abc", false},
        {"1 1 1\r2 2 2\r3 1 x\r", d1, FailSite::SourceReal, 3, 5, "x", false},
        {"1 1 1\n\r\n\n\r2 2 2\n3 1 x", d1, FailSite::SourceReal, 6, 5, "x", false},
        {"\n\n   5 1 1\n\t 6 1 1e\n", d1, FailSite::SourceReal, 4, 7, "1e", false},
        {"1 42 30 23 15\n2 42 30\n23 1,5 remark\n", d2, FailSite::SourceReal, 3, 4, "1,5", false},
        {"1 42 41 54.72 23 19 12,5\n", d3, FailSite::SourceReal, 1, 21, "12,5", false},
        {"1 1e39 1\n", d1, FailSite::SourceStore, 1, 3, "1e39", false},
        {"1 1 $123456789 1\n", d1, FailSite::SourceReal, 1, 5, "$123456789", false},
        {"99999999999 1 1\n", d1, FailSite::SourceInteger, 1, 1, "99999999999", false},
        // A byte order mark at the start is before the first column.
        {"\xEF\xBB\xBF" "id lat lon\n", d1, FailSite::SourceInteger, 1, 1, "id", false},
        {"\xEF\xBB\xBF" "1 1 1\n2 x 2\n", d1, FailSite::SourceReal, 2, 3, "x", false},
        {"1 \x7f\x9b" "31m\xc2\xb0 1\n", d1, FailSite::SourceReal, 1, 3, "\x7f\x9b" "31m\xc2\xb0", false},
        {"1 " + std::string(100, '9') + "x 1\n", d1, FailSite::SourceReal, 1, 3, std::string(40, '9'), true},
        {"1 1 " + std::string(39, '9') + "x", d1, FailSite::SourceReal, 1, 5, std::string(39, '9') + "x", false},
        // The record's place: cut short.
        {"1 1 1\n2 3\n", d1, FailSite::SourceCutShort, 2, 1, "", false},
        {"1 1 1\n\n  2\n3", d1, FailSite::SourceCutShort, 3, 3, "", false},
        // An angle composed too large: its last part, even once the rest of
        // the record and its line have been read, and the latitude first.
        {"1 1 1 1 1\n 2 1.7e38 1e38 1 1\n", d2, FailSite::SourceCompose, 2, 11, "1e38", false},
        {"1 1 1 1 1\n 2 1.7e38 1e38 1.7e38\n 1E37\n", d2, FailSite::SourceCompose, 2, 11, "1e38", false},
        {"1 1 1 1 1 1 1\n2 1 1 1 1.7e38 1e38 1e37x\n", d3, FailSite::SourceReal, 2, 21, "1e37x", false},
        {"1 1 1 1 1 1 1\r\n2 1 1 1 -1.7e38 1E37 1\r\n", d3, FailSite::SourceCompose, 2, 22, "1", false},
        {"1 1 1 1 1\n2 5 5 1.7E38 6E37", d2, FailSite::SourceCompose, 2, 14, "6E37", false},
        // The latitude's parts on both sides of the 64 KiB block's end, the
        // longitude read from the next block.
        {paddingInMinutes + "2 1.7E38 6E37 1 1\n", d2, FailSite::SourceCompose, 6554, 10, "6E37", false},
        // Across the reader's 64 KiB block: a token that begins in one block
        // and breaks in the next.
        {padding + "2 1 1234567x90 1\n", d1, FailSite::SourceReal, 10922, 5, "1234567x90", false},
    };
    for (const PlaceCase& c : cases) {
        SourceReader reader;
        openText(reader, c.text, GetParam());
        FailSite site{};
        errorCode([&] { while (!reader.atEndOfRecords()) reader.readRecord(c.form); }, &site);
        const std::string what = c.text.substr(0, 40);
        EXPECT_EQ(site, c.site) << what;
        const source::TokenPlace place = reader.lastTokenPlace();
        EXPECT_EQ(place.line, c.line) << what;
        EXPECT_EQ(place.column, c.column) << what;
        EXPECT_EQ(place.bytes(), c.bytes) << what;
        EXPECT_EQ(place.longer, c.longer) << what;
    }
}

// With heights a line that ends before the height is an error at the
// record's place (never the next record's id taken for the height), while a
// list that ends there is cut short; the coordinates may go on over line
// ends as in any list, the height then on the line where they end. A height of 10^18 or
// more held, which no GPX validator takes as an xs:decimal with six
// decimals, is refused at its token, before an angle composed too large.
TEST_P(ByPiece, AHeightBelongsToItsRecordsLine) {
    const AngleForm d1 = AngleForm::DecimalDegrees, d2 = AngleForm::DegreesDecimalMinutes;
    const std::vector<PlaceCase> cases = {
        {"1 42.5 23.25\n2 42.6 23.3 100\n", d1, FailSite::SourceHeightLine, 1, 1, "", false},
        {"1 1 1 5\n  2 42.5 23.25\r\n3 42.6 23.3 100\r\n", d1, FailSite::SourceHeightLine, 2, 3, "", false},
        {"1 1 1 5\r2 42.5 23.25 \r3 1 2 3\r", d1, FailSite::SourceHeightLine, 2, 1, "", false},
        {"1 1 1 5\n2 42.5\n23.25\n7\n", d1, FailSite::SourceHeightLine, 2, 1, "", false},
        {"1 1 1 5\n2 42.5\n23.25 7\n3 1 x\n", d1, FailSite::SourceReal, 4, 5, "x", false},
        {"1 42 30 23 15\n\n2 42 30 23 15 5\n", d2, FailSite::SourceHeightLine, 1, 1, "", false},
        {"1 1 1 5\n2 42.5 23.25\n", d1, FailSite::SourceCutShort, 2, 1, "", false},
        {"1 1 1 5\n2 42.5 23.25\n\n\x1a", d1, FailSite::SourceCutShort, 2, 1, "", false},
        {"1 1 1 5\n2 42.5 23.25", d1, FailSite::SourceCutShort, 2, 1, "", false},
        {"1 1 1 5\n2 42.5 23.25 \x1a\n3 4 5 6\n", d1, FailSite::SourceCutShort, 2, 1, "", false},
        {"1 1 1 5\n2 42.5 23.25 1E19\n", d1, FailSite::SourceHeightTooLarge, 2, 14, "1E19", false},
        {"1 1 1 -1.5E37\n", d1, FailSite::SourceHeightTooLarge, 1, 7, "-1.5E37", false},
        {"1 1 1 1000000000001000000\n", d1, FailSite::SourceHeightTooLarge, 1, 7, "1000000000001000000", false},
        {"1 1.7e38 1e38 1 1 1E20\n", d2, FailSite::SourceHeightTooLarge, 1, 19, "1E20", false},
        {"1 1.7e38 1e38 1 1 2\n", d2, FailSite::SourceCompose, 1, 10, "1e38", false},
    };
    for (const PlaceCase& c : cases) {
        SourceReader reader;
        openText(reader, c.text, GetParam());
        FailSite site{};
        errorCode([&] { while (!reader.atEndOfRecords()) reader.readRecord(c.form, true); }, &site);
        const std::string what = testing::PrintToString(c.text);
        EXPECT_EQ(site, c.site) << what;
        const source::TokenPlace place = reader.lastTokenPlace();
        EXPECT_EQ(place.line, c.line) << what;
        EXPECT_EQ(place.column, c.column) << what;
        EXPECT_EQ(place.bytes(), c.bytes) << what;
    }
}

TEST_P(ByPiece, KnowsEachRecordsLineAndHowMuchIsTaken) {
    SourceReader reader;
    const std::string text = "1 1 1\r\n\r\n2 2\n 2\r3 3 3";
    openText(reader, text, GetParam());
    std::vector<std::uint64_t> lines;
    while (!reader.atEndOfRecords()) {
        reader.readRecord(AngleForm::DecimalDegrees);
        lines.push_back(reader.recordLine());
    }
    EXPECT_EQ(lines, (std::vector<std::uint64_t>{1, 3, 5}));
    EXPECT_EQ(reader.bytesTaken(), text.size());
}

struct IntegerCase {
    const char* token;
    std::int64_t value;  // or -1000000000000 for "refused with 106"
    friend void PrintTo(const IntegerCase& c, std::ostream* os) { *os << c.token; }
};
constexpr std::int64_t kRefused = -1000000000000;

class IntegerSyntax : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerSyntax, ReadsOrRefuses) {
    const IntegerCase& c = GetParam();
    SourceReader reader;
    openText(reader, std::string(c.token) + " 1 1\n");
    std::int64_t got = kRefused;
    FailSite site{};
    const int code = errorCode([&] { got = reader.readRecord(AngleForm::DecimalDegrees).id; }, &site);
    if (c.value == kRefused) {
        EXPECT_EQ(code, 106) << c.token;
        EXPECT_EQ(site, FailSite::SourceInteger) << c.token;
    } else {
        EXPECT_EQ(code, -1) << c.token;
        EXPECT_EQ(got, c.value) << c.token;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, IntegerSyntax,
    ::testing::Values(IntegerCase{"7", 7}, IntegerCase{"007", 7}, IntegerCase{"+5", 5}, IntegerCase{"-12", -12},
                      IntegerCase{"$1F", 31}, IntegerCase{"$1f", 31}, IntegerCase{"-$10", -16},
                      IntegerCase{"$FFFFFFFF", -1}, IntegerCase{"$80000000", INT32_MIN},
                      IntegerCase{"2147483647", INT32_MAX}, IntegerCase{"-2147483647", -INT32_MAX},
                      IntegerCase{"2147483648", kRefused}, IntegerCase{"-2147483648", kRefused},
                      IntegerCase{"$100000000", kRefused}, IntegerCase{"$", kRefused}, IntegerCase{"+", kRefused},
                      IntegerCase{"-", kRefused}, IntegerCase{"id", kRefused}, IntegerCase{"12a", kRefused},
                      IntegerCase{"1.0", kRefused}, IntegerCase{"1,", kRefused}, IntegerCase{"$G", kRefused},
                      IntegerCase{"++1", kRefused}, IntegerCase{"1E3", kRefused}));

struct RealCase {
    const char* token;
    const char* text;  // formatFixed with 6 decimals, or nullptr when refused
    int code;          // 106 or 205 when refused
    friend void PrintTo(const RealCase& c, std::ostream* os) { *os << c.token; }
};

class RealSyntax : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealSyntax, ReadsStoresOrRefuses) {
    const RealCase& c = GetParam();
    SourceReader reader;
    openText(reader, "7 " + std::string(c.token) + " 1\r\n");
    std::string got;
    const int code = errorCode([&] { got = fixed6(reader.readRecord(AngleForm::DecimalDegrees).lat.value()); });
    if (c.text) {
        EXPECT_EQ(code, -1) << c.token;
        EXPECT_EQ(got, c.text) << c.token;
    } else {
        EXPECT_EQ(code, c.code) << c.token;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, RealSyntax,
    ::testing::Values(
        RealCase{"42.5", "42.500000", 0}, RealCase{"-42.5", "-42.500000", 0}, RealCase{"+.5", "0.500000", 0},
        RealCase{".", "0.000000", 0}, RealCase{"5.", "5.000000", 0}, RealCase{".5", "0.500000", 0},
        RealCase{"-0", "0.000000", 0}, RealCase{"25e-1", "2.500000", 0}, RealCase{"1.5E3", "1500.000000", 0},
        RealCase{"1E+2", "100.000000", 0}, RealCase{"1e$10", "10000000000000000.000000", 0},
        RealCase{"1E$FFFFFFFF", "0.100000", 0}, RealCase{".E3", "0.000000", 0},
        RealCase{"1E37", " 9.99999999999724758E+0036", 0}, RealCase{"1E-4998", "0.000000", 0},
        RealCase{"1E-39", "0.000000", 0},
        // 20 digits, where gathering them exactly in 64 bits ends: 2^64 - 1,
        // 2^64 and a little more all store as 2^64 (text to 18 digits).
        RealCase{"18446744073709551615", "18446744073709551600.000000", 0},
        RealCase{"18446744073709551616", "18446744073709551600.000000", 0},
        RealCase{"18446744073709551619", "18446744073709551600.000000", 0},
        RealCase{"+", nullptr, 106}, RealCase{"-", nullptr, 106}, RealCase{"E5", nullptr, 106},
        RealCase{"-e5", nullptr, 106}, RealCase{"1E", nullptr, 106}, RealCase{"1E+", nullptr, 106},
        RealCase{"42,5", nullptr, 106}, RealCase{"1..2", nullptr, 106}, RealCase{"1.2.3", nullptr, 106},
        RealCase{"1E5.5", nullptr, 106}, RealCase{"lat", nullptr, 106}, RealCase{"1E4999", nullptr, 106},
        RealCase{"1E-4999", nullptr, 106}, RealCase{"1E4998", nullptr, 106}, RealCase{"$10", nullptr, 106},
        RealCase{"1.8E38", nullptr, 205}, RealCase{"2E38", nullptr, 205}, RealCase{"-1.8E38", nullptr, 205}));

TEST(RealSyntax, SmallestMagnitudesAroundTheLeastStoredValue) {
    for (const char* token : {"3E-39", "1E37", "1.7E38"}) {
        SourceReader reader;
        openText(reader, std::string("7 1 ") + token);
        EXPECT_FALSE(reader.readRecord(AngleForm::DecimalDegrees).lon.value().isZero()) << token;
    }
    // A zero's minus sign makes its angle negative: "-0 30" is -0.5.
    SourceReader reader;
    openText(reader, "7 -0 30 0 30\n8 -0.0 30 +0 30");
    for (int i = 0; i < 2; ++i) {
        const numbers::SourceRecord r = reader.readRecord(AngleForm::DegreesDecimalMinutes);
        EXPECT_EQ(fixed6(r.lat.value()), "-0.500000") << i;
        EXPECT_EQ(fixed6(r.lon.value()), "0.500000") << i;
    }
}

// The reader takes the list in 64 KiB blocks and puts a stop byte after
// each, which no token runs into: a record read straight from the buffer
// must not take the bytes of an earlier, longer block that lie past the end
// of a short one. Each list here fills its first block exactly, up to a
// record's line end or its last byte, and ends in a short block.
TEST(ReaderBlocks, ABlockThatEndsAtARecordsEndLeavesTheStopByteForTheNext) {
    constexpr std::size_t kBlock = 1 << 16;
    // The first line's digits are what an old block leaves past a short one.
    std::string block = "1234567 1 1\n";
    while (kBlock - block.size() > 16) block += "1 1 1\n";
    const std::size_t last = kBlock - block.size();  // 10 bytes for the last record
    const std::vector<std::pair<std::string, std::string>> lists = {
        {block + "9 1 " + std::string(last - 5, '5') + "\n", "8 1 2"},
        {block + "9 1 " + std::string(last - 4, '5'), "\r\n8 1 2"},
        {block + "9 1 " + std::string(last - 4, '5'), "\n8 -1 .5"},
    };
    testing_support::TempDir temp;
    for (const auto& [first, rest] : lists) {
        ASSERT_EQ(first.size(), kBlock);
        const std::string text = first + rest;
        std::ofstream(temp.path() / "list.txt", std::ios::binary) << text;
        SourceReader fromMemory, fromFile;
        openText(fromMemory, text);
        fromFile.open((temp.path() / "list.txt").string());
        for (SourceReader* reader : {&fromMemory, &fromFile}) {
            numbers::SourceRecord r{};
            EXPECT_EQ(errorCode([&] { while (!reader->atEndOfRecords()) r = reader->readRecord(AngleForm::DecimalDegrees); }),
                      -1) << rest;
            EXPECT_EQ(r.id, 8) << rest;
            EXPECT_EQ(fixed6(r.lon.value()), rest.back() == '5' ? "0.500000" : "2.000000") << rest;
            EXPECT_EQ(reader->bytesTaken(), text.size()) << rest;
        }
        fromFile.close();
    }
}

TEST(ReaderErrors, AHeaderLineStopsAtItsFirstWord) {
    SourceReader reader;
    openText(reader, "id lat lon\r\n1 42.5 23.25\r\n");
    FailSite site{};
    EXPECT_EQ(errorCode([&] { reader.readRecord(AngleForm::DecimalDegrees); }, &site), 106);
    EXPECT_EQ(site, FailSite::SourceInteger);
}

class ReaderFiles : public ::testing::Test {
protected:
    int openCode(const std::string& name) {
        SourceReader reader;
        return errorCode([&] { reader.open(name); });
    }
    testing_support::TempDir temp_;
    const std::filesystem::path dir_ = temp_.path();
};

TEST_F(ReaderFiles, OpenFailuresCarryTheSystemsNumbers) {
    std::ofstream(dir_ / "plain") << "1 2 3\n";
    struct OpenCase {
        const char* what;
        std::function<int()> open;
        int code;
    };
    const OpenCase cases[] = {
        {"a missing file", [&] { return openCode((dir_ / "missing.txt").string()); }, 2},
        {"a missing folder on the path", [&] { return openCode((dir_ / "no-such-dir" / "list.txt").string()); }, 3},
        {"a file used as a folder", [&] { return openCode((dir_ / "plain" / "list.txt").string()); }, 3},
        {"a folder", [&] { return openCode(dir_.string()); }, 5},
        {"too many open files",
         [&] { return testing_support::withNoDescriptorLeft([&] { return openCode((dir_ / "plain").string()); }); }, 4},
        // Too many open files in the whole system: no test can bring it about.
        {"too many open files in the system", [] { return errors::systemErrorCode(ENFILE, "list.txt"); }, 4},
    };
    for (const OpenCase& c : cases) EXPECT_EQ(c.open(), c.code) << c.what;
    EXPECT_EQ(openCode((dir_ / "plain").string()), -1) << "the descriptors are back";
}

TEST_F(ReaderFiles, ReadsANamedFileInLargeBlocksAndKnowsItsIdentity) {
    std::string text;
    for (int i = 0; i < 30000; ++i) text += std::to_string(i) + " 42.5 -23.25\r\n";  // several blocks
    std::ofstream(dir_ / "big.txt", std::ios::binary) << text;
    SourceReader reader;
    reader.open((dir_ / "big.txt").string());
    os::FileIdentity identity;
    ASSERT_TRUE(reader.identity(identity));
    struct stat st{};
    ASSERT_EQ(::stat((dir_ / "big.txt").c_str(), &st), 0);
    EXPECT_EQ(identity.volume, std::uint64_t(st.st_dev));
    EXPECT_EQ(identity.file, std::uint64_t(st.st_ino));
    std::int32_t last = -1;
    int count = 0;
    while (!reader.atEndOfRecords()) {
        const auto r = reader.readRecord(AngleForm::DecimalDegrees);
        EXPECT_EQ(r.id, last + 1);
        last = r.id;
        ++count;
    }
    EXPECT_EQ(count, 30000);
    reader.close();
}

}  // namespace

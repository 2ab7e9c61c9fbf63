// A delimited list's records in every format: the name and the columns
// escaped whatever their length, a colour per value in the order values
// come, and the plain writers' numbers.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "documents/document_writer.h"
#include "numbers/record_texts.h"
#include "numbers/six_byte_real.h"
#include "support/recording_sink.h"

namespace {

using documents::DocumentFormat;
using documents::DocumentShape;
using output_support::RecordingSink;
using output_support::SinkLog;

// Rows of named text cells go through writeRow as points, and the tests compare or search the text
// that results. The carried columns in the settings decide which cell becomes the description and
// which chooses the colour, while every row shares one position so that only the texts vary. The
// same rows can be sent with or without the promise that they need no escaping, which lets the two
// copying paths be compared with each other.
numbers::SixByteReal real(long double value) { return numbers::toSixByteReal(value, errors::FailSite::SourceStore); }

// The cells are views that own nothing, so the strings behind them must outlive the row; the name
// is a copy of its own.
struct Row {
    std::string name;
    std::vector<std::string_view> cells;
};

// Sends the rows between one header and one footer. Passing plain as true is a promise that
// nothing in the names and cells needs escaping, so it is used only with rows of harmless
// characters.
std::string documentOf(DocumentFormat format, const documents::CarriedColumns& columns, const std::vector<Row>& rows,
                       bool plain = false) {
    documents::DocumentSettings settings;
    settings.columns = columns;
    const auto document = documents::makeDocumentWriter(DocumentShape::Points, format, settings);
    SinkLog log;
    documents::TextOutput out;
    out.createOn(std::make_unique<RecordingSink>(log, false));
    document->writeHeader(out);
    for (const Row& row : rows) {
        // The texts point at the row's own cells and are used only for the call that follows.
        const numbers::RecordTexts texts{row.name, row.cells.data(), row.cells.size(), plain};
        document->writeRow(out, numbers::SourceRecord{0, real(42.5L), real(23.25L), {}}, texts);
    }
    document->writeFooter(out);
    out.close();
    return log.all();
}

// Counts occurrences that do not overlap, since the search resumes after the whole part. The part
// must not be empty, or the search would never move on.
std::size_t countOf(const std::string& text, std::string_view part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

TEST(RowDocuments, LongTextsAreEscapedWhole) {
    // Longer than a reserve holds once escaped, in every format.
    const std::string marks(700, '&');
    // Each quote grows to the six characters of &quot;, so 400 of them become 2400 in XML.
    const std::string quotes(400, '"');
    const std::string controls(300, '\t');
    // The 1 makes the second column, Note, the description, and -1 means no column has that role.
    // The first column's name holds angle brackets because names are escaped as well as values.
    const documents::CarriedColumns columns{true, {"A<B>", "Note"}, 1, -1, -1};
    const std::vector<Row> rows = {{marks, {quotes, controls}}};
    const std::string kml = documentOf(DocumentFormat::Kml, columns, rows);
    // The exact count shows that no ampersand was dropped or doubled where a long text is split.
    EXPECT_EQ(countOf(kml, "&amp;"), 700u);
    EXPECT_EQ(countOf(kml, "&quot;"), 400u);
    EXPECT_NE(kml.find("<Data name=\"A&lt;B&gt;\"><value>&quot;"), std::string::npos);
    EXPECT_NE(kml.find("<description>" + controls + "</description>"), std::string::npos);
    const std::string json = documentOf(DocumentFormat::GeoJson, columns, rows);
    EXPECT_EQ(countOf(json, "\\\""), 400u);
    EXPECT_EQ(countOf(json, "\\u0009"), 300u);
    EXPECT_NE(json.find("\"name\":\"" + marks + "\""), std::string::npos);
    const std::string gpx = documentOf(DocumentFormat::Gpx, columns, rows);
    // GPX gives an ordinary column as name=value inside cmt, and the description column has desc
    // to itself.
    EXPECT_NE(gpx.find("<cmt>A&lt;B&gt;=&quot;"), std::string::npos);
    EXPECT_NE(gpx.find("<desc>" + controls + "</desc>"), std::string::npos);
}

TEST(RowDocuments, EachValueTakesTheNextColourOfThePalette) {
    const documents::CarriedColumns columns{true, {"Code"}, -1, 0, 0};
    std::vector<Row> rows;
    // An empty cell counts as a value of its own. In order of first appearance TREE takes colour
    // 1, WALL 2 and the empty text 3, and the repeats go back to theirs: 1, 2, 1, 3, 2.
    for (const char* code : {"TREE", "WALL", "TREE", "", "WALL"}) rows.push_back({"p", {code}});
    const std::string kml = documentOf(DocumentFormat::Kml, columns, rows);
    std::vector<std::string> named;
    // The 10 is the length of the styleUrl tag, so each piece runs from just after the tag to the
    // next angle bracket.
    for (std::size_t at = kml.find("<styleUrl>"); at != std::string::npos; at = kml.find("<styleUrl>", at + 1))
        named.push_back(kml.substr(at + 10, kml.find('<', at + 10) - at - 10));
    EXPECT_EQ(named, (std::vector<std::string>{"#colour1", "#colour2", "#colour1", "#colour3", "#colour2"}));
    // The whole palette is declared although only three colours are used, because the header is
    // written before any row's value is known.
    EXPECT_EQ(countOf(kml, "<Style id=\"colour"), std::size_t(documents::kPaletteSize));
    const std::string json = documentOf(DocumentFormat::GeoJson, columns, rows);
    // GeoJSON has no shared styles, so each feature carries its colour itself: twice for TREE and
    // twice for WALL.
    EXPECT_EQ(countOf(json, "\"marker-color\":\"#e6194b\""), 2u);
    EXPECT_EQ(countOf(json, "\"marker-color\":\"#3cb44b\""), 2u);
    // The palette's colours are all different.
    for (int i = 0; i < documents::kPaletteSize; ++i)
        for (int k = i + 1; k < documents::kPaletteSize; ++k) {
            const documents::Colour a = documents::paletteColour(i), b = documents::paletteColour(k);
            EXPECT_FALSE(a.red == b.red && a.green == b.green && a.blue == b.blue) << i << " " << k;
        }
}

// Texts the reader knows need no escaping are copied in one piece: the same
// bytes as the texts looked at one by one.
TEST(RowDocuments, PlainTextsGiveTheSameBytesEitherWay) {
    const documents::CarriedColumns columns{true, {"Code", "Description"}, 1, 0, -1};
    const std::vector<Row> rows = {{"T12", {"TREE", "by the road"}}, {"", {"", ""}}, {"OT-5", {"WALL", ""}}};
    for (const DocumentFormat format : {DocumentFormat::Kml, DocumentFormat::GeoJson, DocumentFormat::Gpx})
        EXPECT_EQ(documentOf(format, columns, rows, true), documentOf(format, columns, rows, false));
    // Texts of every length from none to past the copies' sixteen bytes, and
    // column names whose literals end on either side of sixteen.
    const std::string letters(300, 'x');
    std::vector<Row> lengths;
    // At each n the name and the second cell have n letters and the first cell 40 - n, so one text
    // grows as another shrinks; the third always has 300, well past any short copy. The views
    // point into letters, which therefore has to stay alive and unchanged.
    for (std::size_t n = 0; n <= 40; ++n)
        lengths.push_back({letters.substr(0, n), {std::string_view(letters).substr(0, 40 - n),
                                                  std::string_view(letters).substr(0, n), std::string_view(letters)}});
    // The names have lengths 1, 11 and 1, then 6, 1 and 17, then 31, 32 and 0, so the empty column
    // name is covered too.
    for (const auto& names : {std::vector<std::string>{"C", "Description", "z"},
                              std::vector<std::string>{"Code12", "D", std::string(17, 'n')},
                              std::vector<std::string>{std::string(31, 'a'), std::string(32, 'b'), ""}}) {
        const documents::CarriedColumns many{true, names, -1, 0, -1};
        for (const DocumentFormat format : {DocumentFormat::Kml, DocumentFormat::GeoJson, DocumentFormat::Gpx})
            EXPECT_EQ(documentOf(format, many, lengths, true), documentOf(format, many, lengths, false));
    }
}

// The record's id of 0 is not used in place of the missing name: KML omits the element and GeoJSON
// leaves its properties empty.
TEST(RowDocuments, AnUnnamedPointHasNoName) {
    const documents::CarriedColumns columns{true, {}, -1, -1, -1};
    EXPECT_EQ(documentOf(DocumentFormat::Kml, columns, {{"", {}}}).find("<name>"), std::string::npos);
    EXPECT_NE(documentOf(DocumentFormat::GeoJson, columns, {{"", {}}}).find("\"properties\":{}"), std::string::npos);
}

}  // namespace

// The documents of every format, byte for byte, with and without a name, a
// style and heights; the default settings give the plain KML documents; the
// texts of names and colours; the KMZ packing refuses what it cannot write
// over; the table of formats: the names and extensions that choose each.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "documents/document_writer.h"
#include "documents/formats.h"
#include "documents/kmz_packing.h"
#include "documents/markup_text.h"
#include "numbers/six_byte_real.h"
#include "support/caught_error.h"
#include "support/expected_documents.h"
#include "support/recording_sink.h"

namespace {

using documents::DocumentFormat;
using documents::DocumentSettings;
using documents::DocumentShape;
using output_support::RecordingSink;
using output_support::SinkLog;

// Each test drives the public document interfaces and compares the complete text, or a telling
// fragment of it, with literals. A writer from makeDocumentWriter gets a header, the records and a
// footer through a TextOutput whose sink only records, so a document is examined in memory as the
// bytes its destination would receive. The small builders here supply the shared records, the
// finished text and one set of settings with characters that are awkward to escape. The later
// tests leave the writers and call the escaping, packing and format table functions directly.
numbers::SixByteReal real(long double value) { return numbers::toSixByteReal(value, errors::FailSite::SourceStore); }

// Two records with heights: a negative one, and one below a millimetre.
const std::vector<numbers::SourceRecord> kRecords = {
    {7, real(42.5L), real(23.25L), real(-12.5L)},
    {31, real(-0.0078125L), real(-179.5L), real(0.0009765625L)},
};

// Runs a writer through its whole life in the order it needs: header, one call per record, footer,
// close. The log is declared before the output, so it outlives the sink that records into it.
// Passing {} for the records means an empty document, whereas leaving the argument out means
// kRecords.
std::string documentOf(DocumentShape shape, DocumentFormat format, const DocumentSettings& settings,
                       const std::vector<numbers::SourceRecord>& records = kRecords) {
    const auto document = documents::makeDocumentWriter(shape, format, settings);
    SinkLog log;
    documents::TextOutput out;
    out.createOn(std::make_unique<RecordingSink>(log, false));
    document->writeHeader(out);
    for (const auto& record : records) document->writeRecord(out, record);
    document->writeFooter(out);
    // Closed before the log is read, so that text still held by the output has been handed to the
    // sink.
    out.close();
    return log.all();
}

// The name mixes what XML must escape (<, &, > and the quote), what JSON must escape (the quote
// and the backslash) and Cyrillic letters, which both leave as they are. The colour's four parts
// all differ, so a swapped order shows: KML writes it as 80332211, the web form is #112233, and
// the 0x80 becomes an opacity of 128/255 = 0.501961.
DocumentSettings styled(bool heights) {
    DocumentSettings settings;
    settings.name = "A<&>\"\\ Път";
    settings.colour = documents::Colour{0x11, 0x22, 0x33, 0x80, true};
    settings.width = 4;
    settings.heights = heights;
    return settings;
}

TEST(Formats, DefaultSettingsGiveThePlainKmlDocuments) {
    // The texts put longitude before latitude, the reverse of the record's own order. The latitude
    // -0.0078125 lies exactly between two six-decimal values and is expected as -0.007813, so
    // halves round away from zero; a formatter that rounds halves to even would give -0.007812.
    const std::vector<testing_support::PointTexts> texts = {{"7", "23.250000", "42.500000"},
                                                            {"31", "-179.500000", "-0.007813"}};
    // Kmz is in the list because its writer gives the same KML text; zipping is a separate step
    // that packAsKmz does on the sink.
    for (const DocumentFormat format : {DocumentFormat::Kml, DocumentFormat::Kmz}) {
        EXPECT_EQ(documentOf(DocumentShape::Points, format, {}), testing_support::placemarkDocument(texts));
        EXPECT_EQ(documentOf(DocumentShape::Line, format, {}), testing_support::lineStringDocument(texts));
    }
}

TEST(Formats, KmlWithNameStyleAndHeights) {
    // Points take the colour in an IconStyle and have no place for the width, so the 4 is absent.
    // Each placemark is named by its record's id, and only the document carries the name from the
    // settings. With heights on, each point gains an altitudeMode of absolute and a third
    // coordinate; 0.0009765625 comes out as 0.000977.
    EXPECT_EQ(documentOf(DocumentShape::Points, DocumentFormat::Kml, styled(true)),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kml xmlns=\"http://earth.google.com/kml/2.1\">\r\n"
              "<Document>\r\n<name>A&lt;&amp;&gt;&quot;\\ Път</name>\r\n"
              "<Style id=\"style\">\r\n<IconStyle>\r\n<color>80332211</color>\r\n<scale>1</scale>\r\n<Icon>\r\n"
              "<href>http://maps.google.com/mapfiles/kml/shapes/placemark_circle.png</href>\r\n</Icon>\r\n"
              "</IconStyle>\r\n</Style>\r\n\r\n"
              "<Placemark>\r\n<name>7</name>\r\n<styleUrl>#style</styleUrl>\r\n<Point>\r\n"
              "<altitudeMode>absolute</altitudeMode>\r\n<coordinates>23.250000,42.500000,-12.500000\r\n"
              "</coordinates>\r\n</Point>\r\n</Placemark>\r\n\r\n"
              "<Placemark>\r\n<name>31</name>\r\n<styleUrl>#style</styleUrl>\r\n<Point>\r\n"
              "<altitudeMode>absolute</altitudeMode>\r\n<coordinates>-179.500000,-0.007813,0.000977\r\n"
              "</coordinates>\r\n</Point>\r\n</Placemark>\r\n\r\n</Document></kml>\r\n");
    // A line is one placemark for all the records, so the ids vanish and the name from the
    // settings appears twice, on the document and on the placemark. The two shapes also differ in
    // their namespace and in the line breaks around the closing tags; these are part of the
    // expected bytes, so keep them apart when changing either writer.
    EXPECT_EQ(documentOf(DocumentShape::Line, DocumentFormat::Kml, styled(true)),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">\r\n"
              "<Document>\r\n<name>A&lt;&amp;&gt;&quot;\\ Път</name>\r\n"
              "<Style id=\"style\">\r\n<LineStyle>\r\n<color>80332211</color>\r\n<width>4</width>\r\n"
              "</LineStyle>\r\n</Style>\r\n<Placemark>\r\n<name>A&lt;&amp;&gt;&quot;\\ Път</name>\r\n"
              "<styleUrl>#style</styleUrl>\r\n<LineString>\r\n<altitudeMode>absolute</altitudeMode>\r\n"
              "<coordinates>\r\n\r\n23.250000,42.500000,-12.500000\r\n-179.500000,-0.007813,0.000977\r\n"
              "</coordinates>\r\n</LineString>\r\n</Placemark>\r\n</Document>\r\n</kml>\r\n");
}

// A width alone is enough to bring in the style and the reference to it, without a color element,
// and with no name neither the document nor the placemark gets a name element. The fragment starts
// at the Document tag and runs to the coordinates, so anything extra in between would break the
// match.
TEST(Formats, KmlLineWithOnlyAWidth) {
    DocumentSettings settings;
    settings.width = 12;
    const std::string document = documentOf(DocumentShape::Line, DocumentFormat::Kml, settings, {});
    EXPECT_NE(document.find("<Document>\r\n<Style id=\"style\">\r\n<LineStyle>\r\n<width>12</width>\r\n</LineStyle>"
                            "\r\n</Style>\r\n<Placemark>\r\n<styleUrl>#style</styleUrl>\r\n<LineString>\r\n"
                            "<coordinates>\r\n"),
              std::string::npos)
        << document;
}

TEST(Formats, GeoJson) {
    // The comma and line break stand between features and not after the last, since JSON allows no
    // trailing comma. Coordinates are longitude first, and the id is written as a string in the
    // name property.
    EXPECT_EQ(documentOf(DocumentShape::Points, DocumentFormat::GeoJson, {}),
              "{\"type\":\"FeatureCollection\",\"features\":[\r\n"
              "{\"type\":\"Feature\",\"properties\":{\"name\":\"7\"},\"geometry\":{\"type\":\"Point\","
              "\"coordinates\":[23.250000,42.500000]}},\r\n"
              "{\"type\":\"Feature\",\"properties\":{\"name\":\"31\"},\"geometry\":{\"type\":\"Point\","
              "\"coordinates\":[-179.500000,-0.007813]}}\r\n]}\r\n");
    // A single record has no separator at all. The XML characters stay raw here while the quote
    // and the backslash gain a backslash. A point takes only marker-color from the style: neither
    // the opacity nor the width is written.
    EXPECT_EQ(documentOf(DocumentShape::Points, DocumentFormat::GeoJson, styled(true), {kRecords[0]}),
              "{\"type\":\"FeatureCollection\",\"name\":\"A<&>\\\"\\\\ Път\",\"features\":[\r\n"
              "{\"type\":\"Feature\",\"properties\":{\"name\":\"7\",\"marker-color\":\"#112233\"},"
              "\"geometry\":{\"type\":\"Point\",\"coordinates\":[23.250000,42.500000,-12.500000]}}\r\n]}\r\n");
    // The line is a single feature that carries the name a second time beside the three stroke
    // properties; the commas now separate positions instead of features.
    EXPECT_EQ(documentOf(DocumentShape::Line, DocumentFormat::GeoJson, styled(true)),
              "{\"type\":\"FeatureCollection\",\"name\":\"A<&>\\\"\\\\ Път\",\"features\":[\r\n"
              "{\"type\":\"Feature\",\"properties\":{\"name\":\"A<&>\\\"\\\\ Път\",\"stroke\":\"#112233\","
              "\"stroke-opacity\":0.501961,\"stroke-width\":4},\"geometry\":{\"type\":\"LineString\","
              "\"coordinates\":[\r\n[23.250000,42.500000,-12.500000],\r\n[-179.500000,-0.007813,0.000977]"
              "\r\n]}}\r\n]}\r\n");
    // With no records the line's feature is still written, with empty properties and an empty
    // coordinates array, so the text remains valid JSON.
    EXPECT_EQ(documentOf(DocumentShape::Line, DocumentFormat::GeoJson, {}, {}),
              "{\"type\":\"FeatureCollection\",\"features\":[\r\n{\"type\":\"Feature\",\"properties\":{},"
              "\"geometry\":{\"type\":\"LineString\",\"coordinates\":[\r\n\r\n]}}\r\n]}\r\n");
}

// A writer that separates its records starts again with every document.
TEST(Formats, GeoJsonWriterStartsAfreshWithEachDocument) {
    // One writer object serves both runs, while the log and the output are new each time. Whether
    // a separator is due is state inside the writer, so it has to be reset for each document; left
    // over from the first run, it would put a comma before the second document's first feature.
    const auto document = documents::makeDocumentWriter(DocumentShape::Points, DocumentFormat::GeoJson, {});
    std::string first;
    for (int run = 0; run < 2; ++run) {
        SinkLog log;
        documents::TextOutput out;
        out.createOn(std::make_unique<RecordingSink>(log, false));
        document->writeHeader(out);
        for (const auto& record : kRecords) document->writeRecord(out, record);
        document->writeFooter(out);
        out.close();
        if (run == 0) first = log.all();
        else EXPECT_EQ(log.all(), first);
    }
}

TEST(Formats, Gpx) {
    // GPX carries the position as attributes, latitude first, unlike the coordinate lists of the
    // other formats. The creator differs by shape: dotsmith for points, tracesmith for a line.
    EXPECT_EQ(documentOf(DocumentShape::Points, DocumentFormat::Gpx, {}),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<gpx version=\"1.1\" creator=\"dotsmith\" xmlns=\"http://www.topografix.com/GPX/1/1\">\r\n"
              "<wpt lat=\"42.500000\" lon=\"23.250000\"><name>7</name></wpt>\r\n"
              "<wpt lat=\"-0.007813\" lon=\"-179.500000\"><name>31</name></wpt>\r\n</gpx>\r\n");
    // The ele element comes before name because the GPX schema fixes the order of a waypoint's
    // children. The colour and the width leave no trace in this format.
    EXPECT_EQ(documentOf(DocumentShape::Points, DocumentFormat::Gpx, styled(true), {kRecords[0]}),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<gpx version=\"1.1\" creator=\"dotsmith\" xmlns=\"http://www.topografix.com/GPX/1/1\">\r\n"
              "<metadata>\r\n<name>A&lt;&amp;&gt;&quot;\\ Път</name>\r\n</metadata>\r\n"
              "<wpt lat=\"42.500000\" lon=\"23.250000\"><ele>-12.500000</ele><name>7</name></wpt>\r\n</gpx>\r\n");
    EXPECT_EQ(documentOf(DocumentShape::Line, DocumentFormat::Gpx, {}),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<gpx version=\"1.1\" creator=\"tracesmith\" xmlns=\"http://www.topografix.com/GPX/1/1\">\r\n"
              "<trk>\r\n<trkseg>\r\n<trkpt lat=\"42.500000\" lon=\"23.250000\"/>\r\n"
              "<trkpt lat=\"-0.007813\" lon=\"-179.500000\"/>\r\n</trkseg>\r\n</trk>\r\n</gpx>\r\n");
    // The name stands in the metadata and again in the track. A track point closes itself when it
    // has no height, as in the case above, and needs a separate end tag once it holds an ele.
    EXPECT_EQ(documentOf(DocumentShape::Line, DocumentFormat::Gpx, styled(true), {kRecords[1]}),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<gpx version=\"1.1\" creator=\"tracesmith\" xmlns=\"http://www.topografix.com/GPX/1/1\">\r\n"
              "<metadata>\r\n<name>A&lt;&amp;&gt;&quot;\\ Път</name>\r\n</metadata>\r\n"
              "<trk>\r\n<name>A&lt;&amp;&gt;&quot;\\ Път</name>\r\n<trkseg>\r\n"
              "<trkpt lat=\"-0.007813\" lon=\"-179.500000\"><ele>0.000977</ele></trkpt>\r\n"
              "</trkseg>\r\n</trk>\r\n</gpx>\r\n");
}

// The largest record each writer forms fits the room it reserves: the
// longest id, and magnitudes whose text takes the scientific form.
TEST(Formats, TheWidestRecordsFit) {
    // The smallest int is written as a subtraction because 2147483648 does not fit an int, so its
    // negation would not be an int literal. Its text has eleven characters with the sign.
    const numbers::SourceRecord widest{-2147483647 - 1, real(-1.5e37L), real(-1.5e37L), real(-1.5e37L)};
    for (const DocumentShape shape : {DocumentShape::Points, DocumentShape::Line})
        for (const DocumentFormat format : {DocumentFormat::Kml, DocumentFormat::GeoJson, DocumentFormat::Gpx}) {
            // The record is given twice so that the separator between records takes its share of
            // the room too. The expected digits are 1.4999... and not 1.5 because the six-byte
            // real holds only the nearest value it can to 1.5e37.
            const std::string document = documentOf(shape, format, styled(true), {widest, widest});
            EXPECT_NE(document.find("-1.49999999999910357E+0037"), std::string::npos) << document;
        }
}

// GPX's longitudes lie in [-180, 180): the meridian 180, and what rounds to
// it, is written as -180 there; KML and GeoJSON keep the six-decimal text.
TEST(Formats, TheAntimeridianIsMinus180InGpxOnly) {
    struct Row {
        long double lon;
        const char* text;     // KML's and GeoJSON's
        const char* gpxText;  // GPX's
    };
    // The rule follows the rounded text, not the stored value: 179.9999996 rounds to 180.000000
    // and becomes -180.000000, while 179.9999994 rounds to 179.999999 and stays. Nothing else is
    // wrapped, so 180.5 keeps its text, and 18.0 shows that a text merely beginning with the same
    // digits is left alone.
    const Row rows[] = {
        {180.0L, "180.000000", "-180.000000"},
        {179.9999996L, "180.000000", "-180.000000"},
        {180.0000004L, "180.000000", "-180.000000"},
        {179.9999994L, "179.999999", "179.999999"},
        {-180.0L, "-180.000000", "-180.000000"},
        {-179.9999996L, "-180.000000", "-180.000000"},
        {180.5L, "180.500000", "180.500000"},
        {18.0L, "18.000000", "18.000000"},
    };
    for (const Row& row : rows) {
        const numbers::SourceRecord record{1, real(0.5L), real(row.lon), real(2.0L)};
        for (const DocumentShape shape : {DocumentShape::Points, DocumentShape::Line}) {
            const std::string gpx = documentOf(shape, DocumentFormat::Gpx, {}, {record});
            // The quotes on both sides make this match the whole attribute, sign included.
            EXPECT_NE(gpx.find(std::string(" lon=\"") + row.gpxText + "\""), std::string::npos) << gpx;
            const std::string kml = documentOf(shape, DocumentFormat::Kml, {}, {record});
            EXPECT_NE(kml.find(std::string(row.text) + ",0.500000"), std::string::npos) << kml;
            const std::string json = documentOf(shape, DocumentFormat::GeoJson, {}, {record});
            // The bracket right after the latitude also shows that the record's height of 2.0 is
            // left out while heights are off.
            EXPECT_NE(json.find(std::string("[") + row.text + ",0.500000]"), std::string::npos) << json;
        }
    }
}

TEST(MarkupText, EscapesAndColours) {
    // Apostrophes pass through the XML form, which suits attributes written in double quotes.
    EXPECT_EQ(documents::xmlEscaped("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c'");
    EXPECT_EQ(documents::jsonEscaped("a\"b\\c\x01/"), "a\\\"b\\\\c\\u0001/");
    const documents::Colour colour{0xAB, 0xCD, 0xEF, 0x12, true};
    // KML's order is alpha, blue, green, red, so AB CD EF with alpha 12 gives 12efcdab. The web
    // form keeps red, green, blue and drops the alpha. Both use lower-case digits.
    EXPECT_EQ(documents::kmlColour(colour), "12efcdab");
    EXPECT_EQ(documents::webColour(colour), "#abcdef");
}

// A destination that cannot be written over (here one that only records,
// as a pipe only takes bytes) is refused before a byte reaches it.
TEST(KmzPacking, RefusesADestinationThatCannotBeWrittenOver) {
    if (!documents::kmzPackingAvailable()) GTEST_SKIP() << "this build has no zip library";
    SinkLog log;
    // The refusal comes from packAsKmz itself, before any document text is put, and is reported as
    // a failure to create the result.
    const errors::RunError error = testing_support::caughtRunError(
        [&] { documents::packAsKmz(std::make_unique<RecordingSink>(log, false)); });
    EXPECT_EQ(error.systemError, ESPIPE);
    EXPECT_EQ(error.site, errors::FailSite::ResultCreate);
    EXPECT_TRUE(log.pieces.empty());
}

// The names a user gives -t: each format's name or an extension without its
// dot, in letters of either case; and the extension that ends a document's
// name, KML for any other.
TEST(FormatTable, NamesAndExtensionsChooseTheFormat) {
    // The match is on the whole name: a leading dot, a trailing space, a shortened form such as
    // geo or a longer one such as kmlx finds nothing.
    const std::vector<std::pair<std::string, std::optional<DocumentFormat>>> named = {
        {"kml", DocumentFormat::Kml},         {"KML", DocumentFormat::Kml},      {"Kmz", DocumentFormat::Kmz},
        {"geojson", DocumentFormat::GeoJson}, {"GeoJSON", DocumentFormat::GeoJson},
        {"json", DocumentFormat::GeoJson},    {"JSON", DocumentFormat::GeoJson}, {"gpx", DocumentFormat::Gpx},
        {"GPX", DocumentFormat::Gpx},         {"", std::nullopt},                {".kml", std::nullopt},
        {"xml", std::nullopt},                {"kml ", std::nullopt},            {"geo", std::nullopt},
        {"kmlx", std::nullopt},
    };
    for (const auto& [name, format] : named) {
        // A null result means no such format; it is turned into an empty optional so that both
        // outcomes compare with the table in one line.
        const documents::FormatFacts* facts = documents::formatNamed(name);
        EXPECT_EQ(facts ? std::optional(facts->format) : std::nullopt, format) << name;
    }
    // Only the last extension counts, so x.gpx.kml is KML and x.kml.gpx is GPX. A name that is
    // nothing but an extension, as .gpx, or that has no dot, as kmz, counts as having none and
    // falls to KML.
    const std::vector<std::pair<std::string, DocumentFormat>> names = {
        {"x.kml", DocumentFormat::Kml},         {"x.kmz", DocumentFormat::Kmz},      {"x.KMZ", DocumentFormat::Kmz},
        {"x.geojson", DocumentFormat::GeoJson}, {"x.json", DocumentFormat::GeoJson}, {"x.Json", DocumentFormat::GeoJson},
        {"x.gpx", DocumentFormat::Gpx},         {"x.txt", DocumentFormat::Kml},      {"x", DocumentFormat::Kml},
        {"-", DocumentFormat::Kml},             {"x.gpx.kml", DocumentFormat::Kml},  {".gpx", DocumentFormat::Kml},
        {"kmz", DocumentFormat::Kml},           {"x.kml.gpx", DocumentFormat::Gpx},
    };
    for (const auto& [name, format] : names) EXPECT_EQ(documents::formatOfName(name).format, format) << name;
    // Each row is its format's, and names its own extension first.
    for (const documents::FormatFacts& facts : documents::formats()) {
        // Addresses are compared, not contents: the lookups must return references into the one
        // table that formats() walks, never copies of its rows.
        EXPECT_EQ(&documents::factsOf(facts.format), &facts) << facts.name;
        EXPECT_EQ(&documents::formatOfName("a" + std::string(facts.extensions.front())), &facts) << facts.name;
    }
}

}  // namespace

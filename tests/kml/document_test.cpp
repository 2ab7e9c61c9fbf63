// Both documents, byte for byte: head, records and tail with CR LF line ends.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kml/document_writer.h"
#include "support/recording_sink.h"
#include "errors/run_error.h"
#include "numbers/six_byte_real.h"

namespace {

using output_support::RecordingSink;
using output_support::SinkLog;

// Takes latitude before longitude, while the documents print longitude first. The angles passed in
// below are short sums of powers of two (42.5, 23.25, -0.0078125), so storing them as six-byte
// reals loses nothing and the expected texts show only the rounding of the formatting.
numbers::SourceRecord recordOf(std::int32_t id, long double lat, long double lon) {
    return numbers::SourceRecord{id, numbers::toSixByteReal(lat, errors::FailSite::SourceStore), numbers::toSixByteReal(lon, errors::FailSite::SourceStore)};
}

// The document exactly as a run writes it: head, the records, tail, close.
std::string documentOf(const kml::DocumentWriter& document, const std::vector<numbers::SourceRecord>& records) {
    // Declared before the output so that it outlives it: the sink inside the output records into
    // this log.
    SinkLog log;
    kml::TextOutput out;
    out.createOn(std::make_unique<RecordingSink>(log, false));
    document.writeHeader(out);
    for (const auto& record : records) document.writeRecord(out, record);
    document.writeFooter(out);
    // Needed before the log is read, because the last block, not yet full, goes out only here.
    out.close();
    return log.all();
}

const std::string kPlacemarkHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<kml xmlns=\"http://earth.google.com/kml/2.1\">\r\n"
    "<Document>\r\n"
    "\r\n";
const std::string kPlacemarkTail = "</Document></kml>\r\n";

TEST(PlacemarkDocument, OnePlacemarkPerRecordLongitudeFirst) {
    const kml::PlacemarkDocument document;
    // The second record holds the edges: the lowest 32-bit id, spelled as a difference because
    // 2147483648 does not fit an int, and -0.0078125, which lies exactly halfway between two
    // six-decimal texts and must round away from zero to -0.007813.
    EXPECT_EQ(documentOf(document, {recordOf(7, 42.5L, 23.25L), recordOf(-2147483647 - 1, -0.0078125L, 0)}),
              kPlacemarkHead +
                  "<Placemark>\r\n"
                  "<name>7</name>\r\n"
                  "<Point>\r\n"
                  "<coordinates>23.250000,42.500000,0\r\n"
                  "</coordinates>\r\n"
                  "</Point>\r\n"
                  "</Placemark>\r\n"
                  "\r\n"
                  "<Placemark>\r\n"
                  "<name>-2147483648</name>\r\n"
                  "<Point>\r\n"
                  "<coordinates>0.000000,-0.007813,0\r\n"
                  "</coordinates>\r\n"
                  "</Point>\r\n"
                  "</Placemark>\r\n"
                  "\r\n" +
                  kPlacemarkTail);
}

// The blank line that ends the head stays even when no record follows it.
TEST(PlacemarkDocument, EmptyListGivesHeadAndTailOnly) {
    EXPECT_EQ(documentOf(kml::PlacemarkDocument{}, {}), kPlacemarkHead + kPlacemarkTail);
}

const std::string kLineHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\r\n"
    "<Document>\r\n"
    "<Placemark>\r\n"
    "<LineString>\r\n"
    "<coordinates>\r\n"
    "\r\n";
const std::string kLineTail =
    "</coordinates>\r\n"
    "</LineString>\r\n"
    "</Placemark>\r\n"
    "</Document>\r\n"
    "</kml>\r\n";

TEST(LineStringDocument, OneVertexLinePerRecordInListOrder) {
    const kml::LineStringDocument document;
    // The ids 1 and 2 must leave no trace, and a vertex carries no third coordinate, unlike a
    // placemark's point.
    EXPECT_EQ(documentOf(document, {recordOf(1, 42.5L, 23.25L), recordOf(2, 42.75L, 23.5L)}),
              kLineHead + "23.250000,42.500000\r\n23.500000,42.750000\r\n" + kLineTail);
    EXPECT_EQ(documentOf(document, {recordOf(9, -42.5L, -123.0L)}),
              kLineHead + "-123.000000,-42.500000\r\n" + kLineTail);
}

TEST(LineStringDocument, EmptyListGivesAnEmptyCoordinatesElement) {
    EXPECT_EQ(documentOf(kml::LineStringDocument{}, {}), kLineHead + kLineTail);
}

}  // namespace

// Both documents, byte for byte: head, records and tail with CR LF line ends.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "documents/document_writer.h"
#include "support/recording_sink.h"
#include "numbers/six_byte_real.h"
#include "support/expected_documents.h"

namespace {

using output_support::RecordingSink;
using output_support::SinkLog;

// Builds records from plain numbers, runs them through a document writer into a recording log, and
// compares the whole output with text assembled from expected strings. Records take latitude
// before longitude, while the expected points list the id, then longitude, then latitude, so
// swapped coordinates fail the comparison.
numbers::SourceRecord recordOf(std::int32_t id, long double lat, long double lon) {
    return numbers::SourceRecord{id, numbers::toSixByteReal(lat, errors::FailSite::SourceStore), numbers::toSixByteReal(lon, errors::FailSite::SourceStore), {}};
}

// The document exactly as a run writes it: head, the records, tail, close.
std::string documentOf(const documents::DocumentWriter& document, const std::vector<numbers::SourceRecord>& records) {
    // Declared before the output that owns the sink, so the log is destroyed last.
    SinkLog log;
    documents::TextOutput out;
    out.createOn(std::make_unique<RecordingSink>(log, false));
    document.writeHeader(out);
    for (const auto& record : records) document.writeRecord(out, record);
    document.writeFooter(out);
    // Closing comes before the log is read, so anything written on close is compared too.
    out.close();
    return log.all();
}

using testing_support::lineStringDocument;
using testing_support::placemarkDocument;

TEST(PlacemarkDocument, OnePlacemarkPerRecordLongitudeFirst) {
    const documents::PlacemarkDocument document;
    // The lowest 32-bit id is written as a subtraction because 2147483648 does not fit an int.
    // -0.0078125 is exactly -1/128, a tie at six decimals: -0.007813 shows halves going away from
    // zero, where half-to-even would give -0.007812.
    EXPECT_EQ(documentOf(document, {recordOf(7, 42.5L, 23.25L), recordOf(-2147483647 - 1, -0.0078125L, 0)}),
              placemarkDocument({{"7", "23.250000", "42.500000"}, {"-2147483648", "0.000000", "-0.007813"}}));
}

TEST(PlacemarkDocument, EmptyListGivesHeadAndTailOnly) {
    EXPECT_EQ(documentOf(documents::PlacemarkDocument{}, {}), placemarkDocument({}));
}

TEST(LineStringDocument, OneVertexLinePerRecordInListOrder) {
    const documents::LineStringDocument document;
    EXPECT_EQ(documentOf(document, {recordOf(1, 42.5L, 23.25L), recordOf(2, 42.75L, 23.5L)}),
              lineStringDocument({{"1", "23.250000", "42.500000"}, {"2", "23.500000", "42.750000"}}));
    // A lone record with both signs negative and a three-digit longitude.
    EXPECT_EQ(documentOf(document, {recordOf(9, -42.5L, -123.0L)}),
              lineStringDocument({{"9", "-123.000000", "-42.500000"}}));
}

TEST(LineStringDocument, EmptyListGivesAnEmptyCoordinatesElement) {
    EXPECT_EQ(documentOf(documents::LineStringDocument{}, {}), lineStringDocument({}));
}

}  // namespace

// The fast paths of the conversion together (the reader's record straight
// from its buffer, the six-decimal texts on integers, a record's lines handed
// over at once) must give the very bytes of a document made by the plain
// step-by-step rules.

#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "documents/document_writer.h"
#include "numbers/number_text.h"
#include "source/source_reader.h"
#include "support/expected_documents.h"
#include "support/fixed_text_reference.h"
#include "support/memory_source.h"
#include "support/recording_sink.h"

namespace {

// A random list whose tokens vary in length, sign, point, exponent and
// separators, with long digit runs, in all three forms' shapes.
std::string randomList(std::mt19937_64& random, int records) {
    std::string text;
    auto digits = [&](int count) {
        for (int i = 0; i < count; ++i) text += char('0' + random() % 10);
    };
    auto angle = [&] {
        if (random() % 3 == 0) text += '-';
        digits(1 + int(random() % 3));
        if (random() % 8 != 0) {
            text += '.';
            digits(int(random() % (random() % 16 == 0 ? 40 : 9)));
        }
        if (random() % 16 == 0) text += (random() % 2 ? "E-" : "e") + std::to_string(random() % 5);
    };
    for (int r = 0; r < records; ++r) {
        text += std::to_string(int(random() % 2000000) - 1000000);
        for (int part = 0; part < 6; ++part) {
            text += (random() % 4 == 0) ? "\t " : " ";
            angle();
        }
        text += (random() % 2) ? "\r\n" : "\n";
    }
    return text;
}

std::string documentOf(const std::string& list, source::AngleForm form, std::size_t piece,
                       const documents::DocumentWriter& document) {
    source::SourceReader reader;
    testing_support::openText(reader, list, piece);
    output_support::SinkLog log;
    documents::TextOutput result;
    result.createOn(std::make_unique<output_support::RecordingSink>(log, false));
    document.writeHeader(result);
    while (!reader.atEndOfRecords()) document.writeRecord(result, reader.readRecord(form));
    document.writeFooter(result);
    result.close();
    return log.all();
}

// The placemark lines (or the line string's vertices) written one by one,
// with the step-by-step digits.
std::string plainDocumentOf(const std::string& list, source::AngleForm form, bool line) {
    source::SourceReader reader;
    testing_support::openText(reader, list, 1);  // every byte through the slow path
    std::vector<testing_support::PointTexts> points;
    char number[numbers::kNumberTextCapacity];
    while (!reader.atEndOfRecords()) {
        const auto r = reader.readRecord(form);
        points.push_back({std::to_string(r.id),
                          std::string(number, testing_support::referenceFormatFixed(number, r.lon.value(), 6)),
                          std::string(number, testing_support::referenceFormatFixed(number, r.lat.value(), 6))});
    }
    return line ? testing_support::lineStringDocument(points) : testing_support::placemarkDocument(points);
}

TEST(FastPaths, DocumentsEqualThePlainRulesOnALargeRandomList) {
    std::mt19937_64 random(7);
    const std::string list = randomList(random, 60000);  // several read blocks
    for (auto form : {source::AngleForm::DecimalDegrees, source::AngleForm::DegreesDecimalMinutes,
                      source::AngleForm::DegreesMinutesSeconds}) {
        const documents::PlacemarkDocument points;
        const documents::LineStringDocument line;
        for (const bool isLine : {false, true}) {
            const documents::DocumentWriter& document = isLine ? static_cast<const documents::DocumentWriter&>(line)
                                                               : points;
            const std::string plain = plainDocumentOf(list, form, isLine);
            EXPECT_EQ(documentOf(list, form, std::size_t(1) << 20, document), plain) << "line " << isLine;
            // Pieces that cut tokens anywhere.
            EXPECT_EQ(documentOf(list, form, 4093, document), plain) << "line " << isLine;
        }
    }
}

}  // namespace

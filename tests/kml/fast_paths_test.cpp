// The fast paths of the conversion (digits scanned straight in the read
// buffer, numbers formed with integer shortcuts, a record's lines handed over
// at once) must give the very bytes of the plain step-by-step rules, on large
// random input.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kml/document_writer.h"
#include "numbers/number_text.h"
#include "support/recording_sink.h"
#include "source/source_reader.h"
#include "support/fixed_text_reference.h"
#include "support/memory_source.h"
#include "support/expected_documents.h"

namespace {

using numbers::SixByteReal;

SixByteReal randomSixByteReal(std::mt19937_64& random) {
    const std::uint64_t bits = random();
    std::array<std::uint8_t, 6> bytes{};
    for (int i = 0; i < 6; ++i) bytes[i] = std::uint8_t(bits >> (8 * i));
    return SixByteReal::fromBytes(bytes);
}

TEST(FastPaths, FixedTextsEqualTheStepByStepDigits) {
    std::mt19937_64 random(20261222);
    char fast[numbers::kNumberTextCapacity];
    char plain[numbers::kNumberTextCapacity];
    for (int i = 0; i < 3'000'000; ++i) {
        SixByteReal v = randomSixByteReal(random);
        if (v.bytes()[0] == 0) v = SixByteReal{};  // an exponent of 0 is the value zero
        // Mostly the documents' six decimals, and every other count too.
        const int decimals = (i % 4 == 0) ? int(random() % 19) : 6;
        const std::string a(fast, numbers::formatFixed(fast, v, decimals));
        const std::string b(plain, testing_support::referenceFormatFixed(plain, v, decimals));
        ASSERT_EQ(a, b) << "exponent byte " << int(v.bytes()[0]) << ", " << decimals << " decimals";
    }
}

// The documents' six decimals on integers, against the step-by-step digits:
// every exponent, most of all those of angles and the edges of the integer
// shortcut (2^36, where it hands over, and 61 binary places, below which a
// value rounds to zero), with the bits just around a half of the last
// decimal set on purpose.
TEST(FastPaths, SixDecimalTextsEqualTheStepByStepDigits) {
    std::mt19937_64 random(20261223);
    char fast[numbers::kNumberTextCapacity];
    char plain[numbers::kNumberTextCapacity];
    for (int i = 0; i < 4'000'000; ++i) {
        std::uint64_t packed = random();
        int exponentByte;
        switch (i % 4) {
        case 0: exponentByte = int(packed >> 56); break;                             // anywhere
        case 1: exponentByte = 129 + int(random() % 9);  break;                      // 1 to 511
        case 2: exponentByte = 129 + 36 + int(random() % 5) - 2; break;              // around 2^36
        default: exponentByte = 129 + 39 - 61 + int(random() % 5) - 2; break;        // around 2^-22
        }
        packed = (packed & ~std::uint64_t(0xFF)) | std::uint64_t(exponentByte);
        if (i % 8 == 1) {
            // The bits below the last decimal's half: all ones or all zeros
            // under a chosen one.
            const int low = 1 + int(random() % 30);
            const std::uint64_t mask = ((std::uint64_t(1) << low) - 1) << 8;
            packed = (random() & 1) ? (packed | mask) : (packed & ~mask);
        }
        const SixByteReal v = SixByteReal::fromPacked(packed);
        const std::string a(fast, numbers::formatSixDecimals(fast, v));
        const std::string b(plain, testing_support::referenceFormatFixed(plain, v, 6));
        ASSERT_EQ(a, b) << "packed 0x" << std::hex << v.packed();
    }
}

// Integers from the digit tables, against the library's own decimal text:
// the group boundaries, the edges of the 32 bits, and random values of every
// length.
TEST(FastPaths, IntegerTextsEqualTheLibrarys) {
    std::mt19937_64 random(20261225);
    char text[numbers::kNumberTextCapacity];
    std::vector<std::int32_t> values = {0, 9, 10, 99, 100, 999, 1000, 9999, 10000, 999999, 1000000,
                                        999999999, 1000000000, 2147483647, -1, -999, -2147483647 - 1};
    for (int i = 0; i < 3'000'000; ++i) {
        const int digits = 1 + int(random() % 10);
        std::uint64_t v = random() % 10'000'000'000ULL;
        for (int d = digits; d < 10; ++d) v /= 10;
        values.push_back(std::int32_t(std::uint32_t(v % 4294967296ULL) >> (random() % 2)) * ((random() % 8) ? 1 : -1));
    }
    for (const std::int32_t value : values)
        ASSERT_EQ(std::string(text, numbers::formatInteger(text, value)), std::to_string(value));
}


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

std::string documentOf(const std::string& list, source::AngleForm form, std::size_t piece) {
    source::SourceReader reader;
    testing_support::openText(reader, list, piece);
    output_support::SinkLog log;
    kml::TextOutput result;
    result.createOn(std::make_unique<output_support::RecordingSink>(log, false));
    const kml::PlacemarkDocument document;
    document.writeHeader(result);
    while (!reader.atEndOfRecords()) document.writeRecord(result, reader.readRecord(form));
    document.writeFooter(result);
    result.close();
    return log.all();
}

// The placemark lines written one by one, with the step-by-step digits.
std::string plainDocumentOf(const std::string& list, source::AngleForm form) {
    source::SourceReader reader;
    testing_support::openText(reader, list, 1);  // every byte through the slow path
    std::vector<testing_support::PointTexts> points;
    char number[numbers::kNumberTextCapacity];
    while (!reader.atEndOfRecords()) {
        const auto r = reader.readRecord(form);
        points.push_back({std::to_string(r.id),
                          std::string(number, testing_support::referenceFormatFixed(number, r.lon, 6)),
                          std::string(number, testing_support::referenceFormatFixed(number, r.lat, 6))});
    }
    return testing_support::placemarkDocument(points);
}

TEST(FastPaths, DocumentsEqualThePlainRulesOnALargeRandomList) {
    std::mt19937_64 random(7);
    const std::string list = randomList(random, 60000);  // several read blocks
    for (auto form : {source::AngleForm::DecimalDegrees, source::AngleForm::DegreesDecimalMinutes,
                      source::AngleForm::DegreesMinutesSeconds}) {
        const std::string plain = plainDocumentOf(list, form);
        EXPECT_EQ(documentOf(list, form, std::size_t(1) << 20), plain);
        EXPECT_EQ(documentOf(list, form, 4093), plain);  // pieces that cut tokens anywhere
    }
}

}  // namespace

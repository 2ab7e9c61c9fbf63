// The fast paths of the conversion (digits scanned straight in the read
// buffer, numbers formed with integer shortcuts, a record's lines handed over
// at once) must give the very bytes of the plain step-by-step rules, on large
// random input.

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "errors/run_error.h"
#include "documents/document_writer.h"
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


// ---- the reader's tokens read straight from the buffer.

// What reading one record gave: the record and where it began, or the
// error it stopped with and the place the error names.
struct Outcome {
    bool read = false;
    std::int32_t id = 0;
    std::uint64_t lat = 0, lon = 0;
    std::uint64_t line = 0, taken = 0;
    int code = 0;
    errors::FailSite site{};
    std::uint64_t placeLine = 0, placeColumn = 0;
    std::string placeBytes;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

Outcome outcomeOf(source::SourceReader& reader, source::AngleForm form) {
    Outcome o;
    try {
        const numbers::SourceRecord r = reader.readRecord(form);
        o.read = true;
        o.id = r.id;
        o.lat = r.lat.packed();
        o.lon = r.lon.packed();
        o.line = reader.recordLine();
        o.taken = reader.bytesTaken();
    } catch (const errors::RunError& e) {
        const source::SourceReader::TokenPlace place = reader.lastTokenPlace();
        o.code = e.code;
        o.site = e.site;
        o.placeLine = place.line;
        o.placeColumn = place.column;
        o.placeBytes = std::string(place.bytes());
    }
    return o;
}

// Random tokens of every shape the fast paths take or must leave: signs,
// leading zeros, digit counts around 10 and 19, points, exponents,
// hexadecimal, bytes that break the syntax, and each kind of byte that ends
// a token (Ctrl+Z among them).
std::string randomToken(std::mt19937_64& random, bool integer) {
    auto chance = [&](int percent) { return int(random() % 100) < percent; };
    auto digits = [&](int count) {
        std::string d;
        for (int i = 0; i < count; ++i) d += char('0' + random() % 10);
        return d;
    };
    std::string t;
    if (chance(30)) t += chance(70) ? '-' : '+';
    if (integer) {
        static const char* const kEdges[] = {"2147483647", "2147483648", "4294967296", "9999999999",
                                             "0000000002147483647", "0", "$7FFFFFFF", "$1F",
                                             "18446744073709551623"};  // 2^64 + 7
        if (chance(15)) t += kEdges[random() % std::size(kEdges)];
        else t += digits(int(random() % 13));
    } else {
        static const char* const kEdges[] = {"9999999999999999999", "18446744073709551615",
                                             "1844674407370955161", "18446744073709551616",
                                             "0.000000000000000001", "1234567890.123456789", "."};
        if (chance(10)) {
            t += kEdges[random() % std::size(kEdges)];
        } else {
            const int lengths[] = {0, 1, 2, 3, 8, 9, 10, 11, 18, 19, 20, 21, 25};
            t += std::string(chance(10) ? std::size_t(random() % 4) : 0, '0');
            t += digits(lengths[random() % std::size(lengths)] / (chance(50) ? 1 : 3));
            if (chance(80)) t += '.' + digits(lengths[random() % std::size(lengths)] / (chance(50) ? 1 : 3));
        }
        if (chance(5)) t += (chance(50) ? "E" : "e-") + std::to_string(random() % 40);
    }
    if (chance(3)) t.insert(random() % (t.size() + 1), 1, "x,.$+"[random() % 5]);
    static const char kEnds[] = {' ', '\t', '\r', '\n', '\x01', '\x1a', ' '};
    return t + kEnds[random() % std::size(kEnds)];
}

// Records in every form, the angles' parts drawn as lists write them (whole
// numbers, up to seven decimals, zeros with and without a minus, minus signs
// on any part), read whole from the buffer and byte by byte in step: the
// same ids and the same stored angles, record for record.
TEST(FastPaths, RecordsReadStraightFromTheBufferEqualTheScanners) {
    std::mt19937_64 random(20261226);
    auto part = [&](std::string& text, int wholeDigits) {
        if (random() % 4 == 0) text += '-';
        text += std::to_string(random() % (wholeDigits == 3 ? 181 : 60));
        if (random() % 3 != 0) {
            text += '.';
            const int decimals = int(random() % 8);
            for (int i = 0; i < decimals; ++i) text += char('0' + random() % 10);
        }
    };
    for (const auto form : {source::AngleForm::DecimalDegrees, source::AngleForm::DegreesDecimalMinutes,
                            source::AngleForm::DegreesMinutesSeconds}) {
        const int parts = form == source::AngleForm::DecimalDegrees          ? 1
                          : form == source::AngleForm::DegreesDecimalMinutes ? 2
                                                                             : 3;
        std::string list;
        constexpr int kRecords = 400'000;
        for (int r = 0; r < kRecords; ++r) {
            list += std::to_string(int(random() % 3'000'000) - 1'000'000);
            for (int angle = 0; angle < 2; ++angle)
                for (int i = 0; i < parts; ++i) {
                    // Now and then a record goes on on the next line.
                    list += random() % 64 == 0 ? "\n" : random() % 8 == 0 ? " \t" : " ";
                    part(list, i == 0 ? 3 : 2);
                }
            list += (random() % 2) ? "\r\n" : "\n";
        }
        source::SourceReader whole, byByte;
        testing_support::openText(whole, list);
        testing_support::openText(byByte, list, 1);
        for (int r = 0; r < kRecords; ++r) {
            ASSERT_FALSE(whole.atEndOfRecords());
            ASSERT_FALSE(byByte.atEndOfRecords());
            const Outcome a = outcomeOf(whole, form);
            ASSERT_TRUE(a.read) << "record " << r << " in form " << parts;
            ASSERT_EQ(a, outcomeOf(byByte, form)) << "record " << r << " in form " << parts << ": packed "
                                                  << std::hex << a.lat << " " << a.lon;
        }
        EXPECT_TRUE(whole.atEndOfRecords());
    }
}

// The quotients the fast path hands to the division: those whose first 64
// bits end, in the 23 bits the store rule does not keep, within a few units
// of all ones or all zeros, where rounding to 64 bits may carry into the
// kept bits. Found by scanning digit integers with each count of decimals and
// working out the quotient's bits exactly; each is read as a latitude
// straight from the buffer and byte by byte.
TEST(FastPaths, QuotientsAtTheStoreRulesEdgeEqualTheScanners) {
    std::mt19937_64 random(20261227);
    int found = 0, edge = 0;
    source::SourceReader whole, byByte;
    for (int decimals = 1; decimals <= 7; ++decimals) {
        std::uint64_t power = 1;
        for (int i = 0; i < decimals; ++i) power *= 10;
        // Up to seven digits before the point and `decimals` after it.
        const std::uint64_t largest = 10'000'000 * power;
        const std::uint64_t start = random() % (largest - 4'000'000);
        for (std::uint64_t digits = start; digits < start + 3'000'000; ++digits) {
            if (digits == 0) continue;
            // The quotient's first 64 bits, exactly: digits * 2^64 / 10^k,
            // its leading bit brought to the top.
            unsigned __int128 q = ((unsigned __int128)digits << 64) / power;
            int length = 0;
            for (unsigned __int128 t = q; t != 0; t >>= 1) ++length;
            const std::uint64_t first = std::uint64_t(length > 64 ? q >> (length - 64) : q << (64 - length));
            const std::uint64_t below = first & 0x7FFFFF;
            if (below > 8 && below < 0x7FFFF7) continue;
            ++found;
            edge += below <= 1 || below >= 0x7FFFFE;
            std::string text = std::to_string(digits);
            if (text.size() <= std::size_t(decimals)) text.insert(0, std::size_t(decimals) + 1 - text.size(), '0');
            text.insert(text.size() - std::size_t(decimals), 1, '.');
            const std::string list = "7 " + std::string(random() % 2 ? "-" : "") + text + " 1\n";
            testing_support::openText(whole, list);
            testing_support::openText(byByte, list, 1);
            ASSERT_EQ(outcomeOf(whole, source::AngleForm::DecimalDegrees),
                      outcomeOf(byByte, source::AngleForm::DecimalDegrees))
                << list;
        }
    }
    // Without enough of them the test would prove nothing.
    EXPECT_GE(found, 20);
    EXPECT_GE(edge, 3) << "quotients where the division decides";
}

// Each token read three ways in a record of its own, first as the id and
// then as the latitude: whole in one piece (the fast path), one byte at a
// time (every token through its scanner), and in a piece that ends with the
// token (the fast path must hand over at the buffer's end). All three give
// the same record, or the same error at the same place.
TEST(FastPaths, TokensReadStraightFromTheBufferEqualTheScanners) {
    std::mt19937_64 random(20261224);
    source::SourceReader whole, byByte, cut;
    for (int i = 0; i < 2'000'000; ++i) {
        const bool integer = i % 3 == 0;
        const std::string token = randomToken(random, integer);
        const std::string head = integer ? "" : "7 ";
        const std::string text = head + token + (integer ? "1 2\n" : "3\n");
        testing_support::openText(whole, text);
        testing_support::openText(byByte, text, 1);
        testing_support::openText(cut, text, std::max<std::size_t>(1, head.size() + token.size() - 1));
        const Outcome a = outcomeOf(whole, source::AngleForm::DecimalDegrees);
        ASSERT_EQ(a, outcomeOf(byByte, source::AngleForm::DecimalDegrees))
            << "\"" << token << "\" in one piece and byte by byte";
        ASSERT_EQ(a, outcomeOf(cut, source::AngleForm::DecimalDegrees)) << "\"" << token << "\" cut at its end";
    }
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
    documents::TextOutput result;
    result.createOn(std::make_unique<output_support::RecordingSink>(log, false));
    const documents::PlacemarkDocument document;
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

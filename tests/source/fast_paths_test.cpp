// The reader's fast paths (a record's tokens read straight from the buffer,
// the digits eight at a time, the stored value from the quotient's leading
// bits, a short token's text copied from its digits, the composed angle)
// must give what the token scanners give, byte by byte: the same records
// and the same six-decimal texts on good input, and on bad input the same failure,
// code, site and place, quoting the same token. Large random samples with
// HEAVY_RANDOM_TESTS.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "errors/run_error.h"
#include "numbers/number_text.h"
#include "numbers/source_record.h"
#include "source/source_reader.h"
#include "support/caught_error.h"
#include "support/heavy_tests.h"
#include "support/memory_source.h"

namespace {

// What reading one record gave: the record and where it began, or the
// error it stopped with and the place the error names.
struct Outcome {
    bool read = false;
    std::int32_t id = 0;
    std::uint64_t lat = 0, lon = 0, height = 0;
    std::string texts;  // the documents' texts of the id and the three numbers
    std::uint64_t line = 0, taken = 0;
    int code = 0;
    errors::FailSite site{};
    std::uint64_t placeLine = 0, placeColumn = 0;
    std::string placeBytes;
    bool placeLonger = false;
    friend bool operator==(const Outcome&, const Outcome&) = default;
    friend void PrintTo(const Outcome& o, std::ostream* os) {
        if (o.read)
            *os << "record " << o.id << " on line " << o.line << ": " << o.texts;
        else
            *os << "error " << o.code << " at site " << int(o.site) << ", " << o.placeLine << ":" << o.placeColumn
                << " \"" << o.placeBytes << (o.placeLonger ? "\"..." : "\"");
    }
};

Outcome outcomeOf(source::SourceReader& reader, source::AngleForm form, bool heights = false) {
    Outcome o;
    const std::optional<errors::RunError> error = testing_support::runErrorOf([&] {
        const numbers::SourceRecord r = reader.readRecord(form, heights);
        o.read = true;
        o.id = r.id;
        o.lat = r.lat.value().packed();
        o.lon = r.lon.value().packed();
        o.height = r.height.value().packed();
        // The id's text as the documents write it (the token's digits where
        // it keeps them), then the three numbers'.
        char text[4 * numbers::kNumberTextCapacity];
        char* end = numbers::formatInteger(text, r.id);
        *end++ = ',';
        end = numbers::formatSixDecimals(end, r.lat);
        *end++ = ',';
        end = numbers::formatSixDecimals(end, r.lon);
        *end++ = ',';
        o.texts.assign(text, numbers::formatSixDecimals(end, r.height));
        o.line = reader.recordLine();
        o.taken = reader.bytesTaken();
    });
    if (error) {
        const source::TokenPlace place = reader.lastTokenPlace();
        o.code = error->code;
        o.site = error->site;
        o.placeLine = place.line;
        o.placeColumn = place.column;
        o.placeBytes = std::string(place.bytes());
        o.placeLonger = place.longer;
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
// same ids, the same stored angles and their texts, record for record.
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
        const long kRecords = testing_support::randomCases(3'000, 400'000);
        for (long r = 0; r < kRecords; ++r) {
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
        for (long r = 0; r < kRecords; ++r) {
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

// Records of every form ended by every way of ending lines, blank lines
// among them (a CR alone, then a record ended by LF, then an LF at once is
// a line of its own, not the second half of a CR LF pair): read whole and
// byte by byte, each record has the same line, place and bytes taken.
TEST(FastPaths, LinesAreCountedAlikeWhateverEndsThem) {
    std::mt19937_64 random(20270103);
    static const char* const kEnds[] = {"\n", "\r\n", "\r", "\n\n", "\r\r\n", "\r\n\r\n", " \n", "\n\r", "\r\n\n", "\r\n\r"};
    static const char* const kRecords[] = {"1 42.5 23.25", "22 -42.1234567 23.7654321", "3 42 30.5 23 15.25",
                                           "4 42 30 15.5 23 15 10.25", "55 0.000001 -179.999999"};
    static const int kForms[] = {1, 1, 2, 3, 1};
    const long lists = testing_support::randomCases(2'000, 100'000);
    for (long n = 0; n < lists; ++n) {
        const int kind = int(random() % 3);
        const source::AngleForm form = kind == 0 ? source::AngleForm::DecimalDegrees
                                       : kind == 1 ? source::AngleForm::DegreesDecimalMinutes
                                                   : source::AngleForm::DegreesMinutesSeconds;
        std::string text;
        int records = 0;
        for (int r = 0; r < 12; ++r) {
            int pick = int(random() % std::size(kRecords));
            while (kForms[pick] != kind + 1) pick = int(random() % std::size(kRecords));
            text += kRecords[pick];
            text += kEnds[random() % std::size(kEnds)];
            ++records;
        }
        source::SourceReader whole, byByte;
        testing_support::openText(whole, text);
        testing_support::openText(byByte, text, 1);
        for (int r = 0; r < records; ++r) {
            ASSERT_FALSE(whole.atEndOfRecords()) << text;
            ASSERT_FALSE(byByte.atEndOfRecords()) << text;
            const Outcome a = outcomeOf(whole, form);
            ASSERT_TRUE(a.read) << text;
            ASSERT_EQ(a, outcomeOf(byByte, form)) << "record " << r << " of\n" << text;
        }
        EXPECT_TRUE(whole.atEndOfRecords());
    }
}

// The quotients the fast path hands to the division: those whose first 64
// bits end, in the 23 bits the store rule does not keep, within a few units
// of all ones or all zeros, where rounding to 64 bits may carry into the
// kept bits. Found by scanning digit integers with each count of decimals and
// working out the quotient's bits exactly, and made on purpose as quotients
// that are short binary fractions (the digits 5^k times an integer, over
// 10^k), whose lower bits are all zero; each is read as a latitude straight
// from the buffer and byte by byte.
TEST(FastPaths, QuotientsAtTheStoreRulesEdgeEqualTheScanners) {
    std::mt19937_64 random(20261227);
    int found = 0, edge = 0;
    source::SourceReader whole, byByte;
    const std::uint64_t scanned = std::uint64_t(testing_support::randomCases(200'000, 3'000'000));
    for (int decimals = 1; decimals <= 7; ++decimals) {
        std::uint64_t power = 1, fives = 1;
        for (int i = 0; i < decimals; ++i) power *= 10, fives *= 5;
        // Up to seven digits before the point and `decimals` after it.
        const std::uint64_t largest = 10'000'000 * power;
        std::vector<std::uint64_t> candidates;
        for (int i = 0; i < 200; ++i) candidates.push_back(fives * (1 + random() % (largest / fives - 1)));
        const std::uint64_t start = random() % (largest - scanned - 1'000'000);
        for (std::uint64_t digits = start; digits < start + scanned; ++digits) candidates.push_back(digits);
        for (const std::uint64_t digits : candidates) {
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
    const long cases = testing_support::randomCases(6'000, 2'000'000);
    for (long i = 0; i < cases; ++i) {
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

// Records with a height after the angles, in each form, the height drawn
// from every shape of token, good and bad (too large for the documents
// among them), and ended by each kind of byte; now and then a line ends
// inside the record or before its height: read whole (the fast path), byte
// by byte (the scanners) and in a piece that ends with the height. All
// three give the same record, height included, or the same error at the
// same place; a height missing at the end of the list or its line is the
// record's own place.
TEST(FastPaths, RecordsWithHeightsEqualTheScanners) {
    std::mt19937_64 random(20261225);
    const source::AngleForm forms[] = {source::AngleForm::DecimalDegrees, source::AngleForm::DegreesDecimalMinutes,
                                       source::AngleForm::DegreesMinutesSeconds};
    const char* const angles[] = {"42.698533 23.320139", "42 41.912 -23 19.2083", "-42 41 54.72 23 19 12.5"};
    source::SourceReader whole, byByte, cut;
    const long cases = testing_support::randomCases(6'000, 600'000);
    int lineEnded = 0, tooLarge = 0;
    for (long i = 0; i < cases; ++i) {
        const int f = int(random() % 3);
        std::string head = "7 " + std::string(angles[f]);
        if (random() % 16 == 0) head[head.rfind(' ', head.size() - 1 - random() % 8)] = '\n';
        head += random() % 16 == 0 ? (random() % 2 ? "\r" : " \r\n") : " ";
        // Now and then no height at all: the list ends inside the record.
        static const char* const kLarge[] = {"1E18", "-1e18", "1000000000001000000", "999999999999999999.9", "1.7E38"};
        const std::string height = random() % 64 == 0   ? std::string()
                                   : random() % 32 == 0 ? std::string(kLarge[random() % std::size(kLarge)]) + " "
                                                        : randomToken(random, false);
        const std::string text = head + height + (random() % 2 ? "8 1 2\n" : "");
        testing_support::openText(whole, text);
        testing_support::openText(byByte, text, 1);
        testing_support::openText(cut, text, std::max<std::size_t>(1, head.size() + height.size() - 1));
        const Outcome a = outcomeOf(whole, forms[f], true);
        ASSERT_EQ(a, outcomeOf(byByte, forms[f], true)) << "\"" << text << "\" in one piece and byte by byte";
        ASSERT_EQ(a, outcomeOf(cut, forms[f], true)) << "\"" << text << "\" cut at the height's end";
        lineEnded += !a.read && a.site == errors::FailSite::SourceHeightLine;
        tooLarge += !a.read && a.site == errors::FailSite::SourceHeightTooLarge;
    }
    // Without such records the comparison would prove nothing of them.
    EXPECT_GE(lineEnded, 20);
    EXPECT_GE(tooLarge, 20);
}

// The line and column (from 1, in bytes) of the byte at `offset`: CR, LF and
// CR LF each end a line.
std::pair<std::uint64_t, std::uint64_t> lineAndColumn(const std::string& text, std::size_t offset) {
    std::uint64_t line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
            ++line;
            lineStart = i + 1;
        }
    }
    return {line, offset - lineStart + 1};
}

// Failing records planted after a few good ones, in every form: a token that
// is no id or no number, a number too large to hold, an angle too large once
// composed, a list that ends inside the record. Read in one piece (the fast
// path tries each record first), byte by byte (every token through its
// scanner) and in random pieces, each gives the failure planted: its code,
// its site, and the place of the token to blame with that token's bytes (the
// record's first token and none for a list cut short; the angle's last part
// for one composed too large).
TEST(FastPaths, FailingRecordsReadStraightFromTheBufferEqualTheScanners) {
    std::mt19937_64 random(20261228);
    auto pick = [&](std::initializer_list<const char*> choices) {
        return std::string(choices.begin()[random() % choices.size()]);
    };
    auto goodPart = [&](bool degrees) {
        std::string t;
        if (random() % 4 == 0) t += random() % 3 ? "-" : "+";
        t += std::to_string(random() % (degrees ? 181 : 60));
        if (random() % 3 != 0) {
            t += '.';
            const int decimals = int(random() % (random() % 8 == 0 ? 12 : 8));
            for (int i = 0; i < decimals; ++i) t += char('0' + random() % 10);
        }
        if (random() % 16 == 0) t += random() % 2 ? "E0" : "e-1";
        return t;
    };
    auto separator = [&] {
        return pick({" ", " ", " ", "\t", " \t ", "\x01", "\n", "\r\n"});
    };
    const long lists = testing_support::randomCases(3'000, 100'000);
    for (long n = 0; n < lists; ++n) {
        const int perAngle = 1 + int(n % 3);
        const source::AngleForm form = perAngle == 1   ? source::AngleForm::DecimalDegrees
                                       : perAngle == 2 ? source::AngleForm::DegreesDecimalMinutes
                                                       : source::AngleForm::DegreesMinutesSeconds;
        std::string text;
        const int goodRecords = int(random() % 4);
        for (int r = 0; r < goodRecords; ++r) {
            text += std::to_string(int(random() % 100000) - 50000);
            for (int i = 0; i < 2 * perAngle; ++i) text += separator() + goodPart(i % perAngle == 0);
            text += pick({"\n", "\r\n", "\r", " \n"});
        }
        // The failing record's tokens: the id, then the parts.
        std::vector<std::string> tokens = {std::to_string(int(random() % 100000))};
        for (int i = 0; i < 2 * perAngle; ++i) tokens.push_back(goodPart(i % perAngle == 0));
        const int count = int(tokens.size());
        Outcome expected;
        expected.code = errors::kBadNumber;
        int blamed = -1;  // the token to blame, or -1 for the record
        int kind = int(random() % 4);
        if (kind == 2 && perAngle == 1) kind = 1;
        int kept = count;  // the tokens the list holds before it ends
        switch (kind) {
        case 0:
            blamed = int(random() % std::uint64_t(count));
            if (blamed == 0) {
                tokens[0] = pick({"12a", "id", "$", "2147483648", "1.0", "$1G", "+", "99999999999"});
                expected.site = errors::FailSite::SourceInteger;
            } else {
                tokens[std::size_t(blamed)] = pick({"4x2.5", "1,5", "1E", "--1", "1e5x", "$10", "1.2.3", "O", "42.5.",
                                                    "12345678901234567890x", "1E4999"});
                expected.site = errors::FailSite::SourceReal;
            }
            break;
        case 1:
            blamed = 1 + int(random() % std::uint64_t(count - 1));
            tokens[std::size_t(blamed)] = pick({"1E39", "-2E38", "1.8e38", "170141183460469231731687303715884105728"});
            expected.code = errors::kRealOverflow;
            expected.site = errors::FailSite::SourceStore;
            break;
        case 2: {
            // Degrees just below the largest value held, and minutes that
            // take the sum past it.
            const int angle = int(random() % 2);
            const std::size_t first = std::size_t(1 + angle * perAngle);
            tokens[first] = pick({"1.7E38", "-1.7e38", "170000000000000000000000000000000000000"});
            tokens[first + 1] = pick({"6E37", "1E37", "-1e37"});
            blamed = int(first) + perAngle - 1;
            expected.code = errors::kRealOverflow;
            expected.site = errors::FailSite::SourceCompose;
            break;
        }
        default:
            kept = 1 + int(random() % std::uint64_t(count - 1));
            expected.site = errors::FailSite::SourceCutShort;
            break;
        }
        const std::size_t recordStart = text.size();
        std::size_t blamedStart = recordStart;
        for (int i = 0; i < kept; ++i) {
            if (i > 0) text += separator();
            if (i == blamed) blamedStart = text.size();
            text += tokens[std::size_t(i)];
        }
        if (kept < count) {
            if (random() % 2) text += separator();
        } else {
            // At the very end, or a line end and perhaps more records.
            if (random() % 4 != 0) {
                text += pick({"\n", "\r\n", " remark\n"});
                if (random() % 2) text += "1 2 3 4 5 6 7\n";
            }
        }
        std::tie(expected.placeLine, expected.placeColumn) = lineAndColumn(text, blamed < 0 ? recordStart : blamedStart);
        if (blamed >= 0) expected.placeBytes = tokens[std::size_t(blamed)];

        source::SourceReader whole, byByte, pieces;
        testing_support::openText(whole, text);
        testing_support::openText(byByte, text, 1);
        testing_support::openText(pieces, text, 1 + std::size_t(random() % 64));
        for (;;) {
            ASSERT_FALSE(whole.atEndOfRecords()) << text;
            const Outcome a = outcomeOf(whole, form);
            ASSERT_FALSE(byByte.atEndOfRecords()) << text;
            ASSERT_EQ(outcomeOf(byByte, form), a) << text;
            ASSERT_FALSE(pieces.atEndOfRecords()) << text;
            ASSERT_EQ(outcomeOf(pieces, form), a) << text;
            if (!a.read) {
                ASSERT_EQ(a, expected) << text;
                break;
            }
        }
    }
}

}  // namespace

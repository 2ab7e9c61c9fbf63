// Reading a number token against the exact value of the token.
//
// Every token here has a digit integer D below 10^19 and a power of ten k
// from -27 to 27, so D and 10^|k| are exact with a 64-bit significand and
// the reading is one multiply or divide, rounded once. The stored value must
// therefore be D * 10^k rounded once to 64 bits (nearest, ties to even) and
// then put through the six-byte store rule, both worked out here on
// integers. The tokens spell the same D and k in many ways: leading zeros,
// a point anywhere, an exponent part in decimal or "$" hexadecimal.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "errors/run_error.h"
#include "support/caught_error.h"
#include "support/exact_arithmetic.h"
#include "source/byte_supplier.h"
#include "numbers/six_byte_real.h"
#include "numbers/source_record.h"
#include "source/source_reader.h"

namespace {

using exact::Random;
using exact::U256;

constexpr std::uint64_t kTenTo18 = 1'000'000'000'000'000'000ULL;
constexpr std::uint64_t kTenTo19 = 10 * kTenTo18;
constexpr int kMaxScale = 27;  // 10^27 = 2^27 * 5^27, and 5^27 < 2^64

struct Token {
    std::string text;
    std::uint64_t digits;  // all digits of the token as one integer
    int k;                 // the token's value is digits * 10^k
    bool negative;
};

// The exact value digits * 10^k as a quotient of integers.
void asQuotient(std::uint64_t digits, int k, U256& a, U256& b) {
    a = exact::timesTenTo(exact::u256(digits), k > 0 ? k : 0);
    b = exact::powerOfTenExact(k < 0 ? -k : 0);
}

exact::Stored expectedStore(const Token& t) {
    if (t.digits == 0) return {};
    U256 a, b;
    asQuotient(t.digits, t.k, a, b);
    const exact::Binary64 rounded = exact::roundToSixtyFourBits(a, b);
    return exact::storeRule(t.negative, rounded.exponent, rounded.significand);
}

// ---- spelling a digit integer and a power of ten as a token.

std::string exponentText(Random& random, int e) {
    std::string text(1, random.percent(50) ? 'E' : 'e');
    if (random.percent(25)) {
        // "$" hexadecimal: a magnitude after "-", or the two's complement.
        char hex[16];
        const char* format = random.percent(50) ? "%X" : "%x";
        if (e < 0 && random.percent(50)) {
            std::snprintf(hex, sizeof hex, format, static_cast<unsigned>(e));  // eight digits
            text += '$';
        } else {
            std::snprintf(hex, sizeof hex, format, static_cast<unsigned>(e < 0 ? -e : e));
            text += e < 0 ? "-$" : (random.percent(30) ? "+$" : "$");
        }
        return text + hex;
    }
    if (e < 0) text += '-';
    else if (random.percent(30)) text += '+';
    text += std::string(random.percent(15) ? std::size_t(random.between(1, 3)) : 0, '0');
    return text + std::to_string(e < 0 ? -e : e);
}

Token spell(Random& random, std::uint64_t digits, int k, bool negative) {
    Token t{{}, digits, k, negative};
    if (negative) t.text += '-';
    else if (random.percent(15)) t.text += '+';

    // Leading zeros do not change the digit integer.
    std::size_t zeros = 0;
    const unsigned z = unsigned(random.below(100));
    if (z >= 95) zeros = std::size_t(random.between(1, 70));
    else if (z >= 80) zeros = std::size_t(random.between(1, 3));
    const std::string all = std::string(zeros, '0') + (digits == 0 && zeros > 0 ? "" : std::to_string(digits));
    const int n = int(all.size());

    // f digits after the point; the exponent part then is k + f.
    int f;
    bool withExponent;
    if (-k >= 0 && -k <= n && random.percent(45)) {
        f = -k;
        withExponent = false;
    } else {
        f = int(random.between(0, n));
        withExponent = true;
    }
    const bool point = f > 0 || random.percent(10);
    t.text += all.substr(0, std::size_t(n - f));
    if (point) t.text += '.';
    t.text += all.substr(std::size_t(n - f));
    if (withExponent) t.text += exponentText(random, k + f);
    return t;
}

Token randomToken(Random& random) {
    const int length = int(random.between(1, 19));
    std::uint64_t digits = 0;
    if (!random.percent(2)) {
        digits = 1 + random.below(9);
        for (int i = 1; i < length; ++i) digits = digits * 10 + random.below(10);
    }
    const bool negative = random.percent(40);
    return spell(random, digits, int(random.between(-kMaxScale, kMaxScale)), negative);
}

// ---- tokens where rounding twice differs from rounding once.
//
// After the 40 leading bits the exact value has a 0, then 23 ones, then at
// least a half of the 64th bit: rounding to 64 bits carries into the 41st
// bit, and the store then rounds up, where rounding the exact value once to
// 40 bits would round down. Found by aiming D at such a value and trying its
// neighbours; D close to 10^19 keeps the step between neighbours near one
// unit in the 64th bit.

struct DoubleRoundingSearch {
    long attempts = 0;
    std::vector<Token> found;
};

bool roundsTwiceUpward(std::uint64_t digits, int k) {
    U256 a, b;
    asQuotient(digits, k, a, b);
    const exact::ScaledQuotient s = exact::scaledQuotient(a, b, 64);
    return (s.q.w[0] & 0xFFFFFF) == 0x7FFFFF && exact::compare(exact::shiftLeft(s.r, 1), s.y) >= 0;
}

DoubleRoundingSearch findDoubleRoundings(Random& random, std::size_t wanted, long maxAttempts) {
    DoubleRoundingSearch search;
    while (search.found.size() < wanted && search.attempts < maxAttempts) {
        ++search.attempts;
        const int k = int(random.between(-kMaxScale, kMaxScale));
        const std::uint64_t start = 5 * kTenTo18 + random.below(5 * kTenTo18);
        U256 a, b;
        asQuotient(start, k, a, b);
        const exact::ScaledQuotient s = exact::scaledQuotient(a, b, 64);
        // The aim: the same leading bits (or all 40 ones, so that the carry
        // reaches the exponent), then 0, 23 ones and three quarters of the
        // 64th bit, i.e. (4 * aim + 3) / 4 * 2^-t.
        std::uint64_t aim = (s.q.w[0] & ~std::uint64_t(0xFFFFFF)) | 0x7FFFFF;
        if (random.percent(10)) aim |= ~std::uint64_t(0xFFFFFF);
        U256 num = exact::add(exact::multiply(exact::u256(aim), 4), exact::u256(3));
        U256 den = exact::u256(4);
        if (s.t >= 0) den = exact::shiftLeft(den, s.t);
        else num = exact::shiftLeft(num, -s.t);
        if (k >= 0) den = exact::timesTenTo(den, k);
        else num = exact::timesTenTo(num, -k);
        U256 q, r;
        exact::divide(num, den, q, r);
        if (bitLength(q) > 64) continue;
        const std::uint64_t centre = q.w[0];
        for (int delta = -6; delta <= 6; ++delta) {
            const std::uint64_t d = centre + std::uint64_t(std::int64_t(delta));
            if (d < kTenTo18 || d >= kTenTo19 || !roundsTwiceUpward(d, k)) continue;
            search.found.push_back(spell(random, d, k, random.percent(50)));
            break;
        }
    }
    return search;
}

// ---- feeding the tokens to the reader.

// Hands out the text in pieces of varying size, so tokens straddle the
// reader's refills.
class PiecewiseText : public source::ByteSupplier {
public:
    PiecewiseText(std::string text, std::uint64_t seed) : text_(std::move(text)), random_(seed) {}
    std::size_t supply(char* buffer, std::size_t capacity) override {
        const std::size_t piece = std::size_t(1 + random_.below(9000));
        const std::size_t n = std::min({capacity, text_.size() - position_, piece});
        std::memcpy(buffer, text_.data() + position_, n);
        position_ += n;
        return n;
    }

private:
    std::string text_;
    std::size_t position_ = 0;
    Random random_;
};

std::string separator(Random& random) {
    static const char* const kSeparators[] = {" ", "\t", "\r\n", "\n", "  ", " \r", "\x01"};
    return kSeparators[random.below(std::size(kSeparators))];
}

struct Tally {
    long checked = 0;
    long failed = 0;
    std::string first;
    void fail(const std::string& what) {
        if (failed++ == 0) first = what;
    }
};

std::string describe(const Token& t) {
    return "token \"" + t.text + "\" (digits " + std::to_string(t.digits) + ", k " + std::to_string(t.k) + ")";
}

// Reads every token of the list from one reader, two to a record as its
// latitude and longitude, and compares each with its expected store; none
// of them may overflow.
void readAll(Tally& tally, std::vector<Token> tokens, Random& random) {
    if (tokens.size() % 2 != 0) tokens.push_back({"0", 0, 0, false});
    std::string text;
    for (std::size_t i = 0; i < tokens.size(); i += 2)
        text += "7" + separator(random) + tokens[i].text + separator(random) + tokens[i + 1].text +
                (random.percent(50) ? "\n" : " \r\n");  // the rest of a record's line is skipped
    source::SourceReader reader;
    reader.openSupplier(std::make_unique<PiecewiseText>(std::move(text), random.bits()));
    for (std::size_t i = 0; i < tokens.size(); i += 2) {
        numbers::SourceRecord record;
        if (const std::optional<errors::RunError> error =
                testing_support::runErrorOf([&] { record = reader.readRecord(source::AngleForm::DecimalDegrees); })) {
            tally.fail(describe(tokens[i]) + " or " + describe(tokens[i + 1]) + ": got RunError " +
                       std::to_string(error->code));
            return;  // the reader's position is no longer known
        }
        for (const auto& [t, angle] : {std::pair{&tokens[i], record.lat.value()}, std::pair{&tokens[i + 1], record.lon.value()}}) {
            ++tally.checked;
            const exact::Stored expected = expectedStore(*t);
            if (angle.bytes() != expected.bytes)
                tally.fail(describe(*t) + ": expected " + exact::hexBytes(expected.bytes) + ", got " +
                           exact::hexBytes(angle.bytes()));
        }
    }
    reader.close();
}

// A token too large for six bytes, read on its own as a latitude.
void readOverflowing(Tally& tally, const Token& t) {
    ++tally.checked;
    source::SourceReader reader;
    reader.openSupplier(std::make_unique<PiecewiseText>("7 " + t.text + " 0\n", 1));
    numbers::SourceRecord record;
    const std::optional<errors::RunError> error =
        testing_support::runErrorOf([&] { record = reader.readRecord(source::AngleForm::DecimalDegrees); });
    if (!error)
        tally.fail(describe(t) + ": expected RunError 205, stored " + exact::hexBytes(record.lat.value().bytes()));
    else if (error->code != errors::kRealOverflow)
        tally.fail(describe(t) + ": expected RunError 205, got " + std::to_string(error->code));
}

std::string report(const Tally& tally) {
    return std::to_string(tally.failed) + " of " + std::to_string(tally.checked) + " disagree (" +
           exact::seedNote() + "); first: " + tally.first;
}

TEST(ExactReadReal, TokensStoreTheirValueRoundedTo64BitsThenStored) {
    Random random(exact::testSeed() ^ 0x7EAD);
    std::vector<Token> fitting, overflowing;
    constexpr long kSamples = 1'000'000;
    // Spellings of the same value as in the examples: 1.5E3 and 25e-1.
    fitting.push_back({"1.5E3", 15, 2, false});
    fitting.push_back({"25e-1", 25, -1, false});
    for (long i = 0; i < kSamples; ++i) {
        Token t = randomToken(random);
        (expectedStore(t).overflow ? overflowing : fitting).push_back(std::move(t));
    }
    Tally tally;
    readAll(tally, fitting, random);
    // Overflow is rarer and each needs a fresh reader: a sample suffices.
    for (std::size_t i = 0; i < overflowing.size(); i += 16) readOverflowing(tally, overflowing[i]);
    EXPECT_GT(overflowing.size(), 10'000u) << "the sample no longer reaches the overflow";
    EXPECT_EQ(tally.failed, 0) << report(tally);
}

TEST(ExactReadReal, RoundingTo64BitsComesBeforeTheStore) {
    Random random(exact::testSeed() ^ 0xD0B1E);
    const DoubleRoundingSearch search = findDoubleRoundings(random, 3000, 200'000);
    // Without enough of them the test would prove nothing.
    ASSERT_GE(search.found.size(), 3000u) << "found only " << search.found.size() << " in " << search.attempts
                                         << " attempts";
    Tally tally;
    std::vector<Token> fitting;
    for (const Token& t : search.found) {
        if (expectedStore(t).overflow) readOverflowing(tally, t);
        else fitting.push_back(t);
    }
    readAll(tally, fitting, random);
    EXPECT_EQ(tally.failed, 0) << report(tally);
}

}  // namespace

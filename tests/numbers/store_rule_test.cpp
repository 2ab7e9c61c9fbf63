// toSixByteReal against the store rule worked out on the long double's bits:
// a few million values spread over the six-byte range and well beyond it,
// with the bits that decide the rounding (the 41st and those below it) and
// the exponents at both ends of the range sampled on purpose.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "errors/run_error.h"
#include "support/caught_error.h"
#include "support/exact_arithmetic.h"
#include "numbers/six_byte_real.h"

namespace {

using exact::ExtendedBits;
using exact::Random;
using exact::Stored;

constexpr std::uint64_t kTopBit = std::uint64_t(1) << 63;

// The low 24 bits of the significand: the 41st significant bit is their top
// bit. Exactly a half, just below and just above it, all ones, none.
constexpr std::uint32_t kRoundingTails[] = {0x000000, 0x000001, 0x7FFFFF, 0x800000, 0x800001, 0xFFFFFF, 0x400000};

// The 40 leading bits: a random pattern, all ones (the carry reaches the
// exponent), the bare leading bit, the leading bit and the last kept one.
std::uint64_t leadingForty(Random& random) {
    switch (random.below(4)) {
    case 0: return 0xFFFFFFFFFFULL;
    case 1: return 0x8000000000ULL;
    case 2: return 0x8000000001ULL;
    default: return (random.bits() >> 24) | 0x8000000000ULL;
    }
}

struct Sample {
    bool negative;
    int exponent;  // power of two of the leading bit
    std::uint64_t significand;
};

Sample drawSample(Random& random) {
    Sample s;
    s.negative = random.percent(50);
    const unsigned kind = unsigned(random.below(100));
    if (kind < 70) {
        // The six-byte range and a little beyond it both ways.
        s.exponent = int(random.between(-150, 150));
        s.significand = random.bits() | kTopBit;
    } else if (kind < 90) {
        // The edges: the smallest and largest exponents that store, their
        // neighbours, with the deciding bits chosen.
        static constexpr int kEdges[] = {-130, -129, -128, -127, -1, 0, 125, 126, 127, 128};
        s.exponent = kEdges[random.below(std::size(kEdges))];
        s.significand = (leadingForty(random) << 24) | kRoundingTails[random.below(std::size(kRoundingTails))];
    } else if (kind < 97) {
        // Ordinary exponents with the deciding bits chosen.
        s.exponent = int(random.between(-128, 126));
        s.significand = (leadingForty(random) << 24) | kRoundingTails[random.below(std::size(kRoundingTails))];
    } else {
        // The rest of the extended range.
        s.exponent = random.percent(50) ? int(random.between(-16382, -151)) : int(random.between(151, 16383));
        s.significand = random.bits() | kTopBit;
    }
    return s;
}

struct Outcome {
    bool overflow = false;
    int code = 0;
    numbers::SixByteReal stored;
};

Outcome storeWithProjectCode(long double value) {
    Outcome o;
    if (const std::optional<errors::RunError> e = testing_support::runErrorOf(
            [&] { o.stored = numbers::toSixByteReal(value, errors::FailSite::SourceStore); })) {
        o.overflow = true;
        o.code = e->code;
    }
    return o;
}

// Compares one input; returns an empty string when it agrees.
std::string disagreement(long double input) {
    const ExtendedBits in = exact::bitsOf(input);
    Stored expected;
    if (in.biasedExponent != 0 && (in.significand & kTopBit) != 0)
        expected = exact::storeRule(in.negative, in.biasedExponent - exact::kExtendedBias, in.significand);
    // Zeros and subnormals (exponent field 0) lie far below 2^-128: zero.

    const Outcome actual = storeWithProjectCode(input);
    const std::string head = "input " + exact::describe(in) + ": ";
    if (expected.overflow) {
        if (!actual.overflow) return head + "expected RunError 205, stored " + exact::hexBytes(actual.stored.bytes());
        if (actual.code != errors::kRealOverflow)
            return head + "expected RunError 205, got code " + std::to_string(actual.code);
        return {};
    }
    if (actual.overflow) return head + "expected " + exact::hexBytes(expected.bytes) + ", got RunError " +
                                std::to_string(actual.code);
    if (actual.stored.bytes() != expected.bytes)
        return head + "expected " + exact::hexBytes(expected.bytes) + ", got " + exact::hexBytes(actual.stored.bytes());
    const ExtendedBits back = exact::bitsOf(actual.stored.toLongDouble());
    if (!(back == exact::bitsOf(expected.value)))
        return head + "stored " + exact::hexBytes(expected.bytes) + " reads back as " + exact::describe(back) +
               ", expected " + exact::describe(exact::bitsOf(expected.value));
    return {};
}

struct Tally {
    long checked = 0;
    long failed = 0;
    std::string first;
    void take(const std::string& d) {
        ++checked;
        if (d.empty()) return;
        if (failed++ == 0) first = d;
    }
};

TEST(ExactStore, AgreesWithTheBitRuleOverMillionsOfValues) {
    Random random(exact::testSeed());
    Tally tally;
    constexpr long kSamples = 4'000'000;
    for (long i = 0; i < kSamples; ++i) {
        const Sample s = drawSample(random);
        tally.take(disagreement(exact::extendedFromBits(s.negative, s.exponent + exact::kExtendedBias, s.significand)));
    }
    // Zeros of both signs and subnormals all store as positive zero.
    tally.take(disagreement(0.0L));
    tally.take(disagreement(-0.0L));
    for (int i = 0; i < 1000; ++i)
        tally.take(disagreement(exact::extendedFromBits(random.percent(50), 0, random.bits() >> 1)));
    EXPECT_EQ(tally.failed, 0) << tally.failed << " of " << tally.checked << " disagree (" << exact::seedNote()
                               << "); first: " << tally.first;
}

// Every six-byte value is a long double: reading one back and storing it
// again must give the same six bytes.
TEST(ExactStore, EverySixByteValueRoundTrips) {
    Random random(exact::testSeed() ^ 0x51D);
    long failed = 0;
    std::string first;
    constexpr long kSamples = 1'000'000;
    for (long i = 0; i < kSamples; ++i) {
        const std::uint64_t r = random.bits();
        std::array<std::uint8_t, 6> bytes;
        for (int b = 0; b < 6; ++b) bytes[b] = static_cast<std::uint8_t>(r >> (8 * b));
        if (bytes[0] == 0) bytes[0] = 1 + static_cast<std::uint8_t>(random.below(255));
        const numbers::SixByteReal original = numbers::SixByteReal::fromBytes(bytes);
        // The value worked out from the bytes alone.
        std::uint64_t fraction = bytes[5] & 0x7F;
        for (int b = 4; b >= 1; --b) fraction = (fraction << 8) | bytes[b];
        const long double expected = exact::extendedFromBits(
            (bytes[5] & 0x80) != 0, int(bytes[0]) - 129 + exact::kExtendedBias, ((std::uint64_t(1) << 39) | fraction) << 24);
        const long double back = original.toLongDouble();
        std::string d;
        if (!(exact::bitsOf(back) == exact::bitsOf(expected)))
            d = "bytes " + exact::hexBytes(bytes) + " read back as " + exact::describe(exact::bitsOf(back)) +
                ", expected " + exact::describe(exact::bitsOf(expected));
        else if (storeWithProjectCode(back).stored != original)
            d = "bytes " + exact::hexBytes(bytes) + " stored again as " +
                exact::hexBytes(storeWithProjectCode(back).stored.bytes());
        if (!d.empty() && failed++ == 0) first = d;
    }
    EXPECT_EQ(failed, 0) << failed << " of " << kSamples << " disagree (" << exact::seedNote() << "); first: " << first;
}

}  // namespace

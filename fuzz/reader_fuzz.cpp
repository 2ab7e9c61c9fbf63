// Fuzzes the coordinate list reader in one angle form (FUZZ_FORM, set by the
// build) over arbitrary bytes.
//
// What must hold for every input:
// - the read ends: either with the list's end, or with RunError 106 (a token
//   that is not a number, or a record cut short) or 205 (a value too large to
//   store), each raised at a site that belongs to it; nothing else is thrown;
// - every record consumes input, so a list of n bytes yields at most n records;
// - every angle is a canonical six-byte real: storing it again changes nothing,
//   and zero is the one all-zero pattern;
// - the outcome does not depend on how the bytes arrive: the list is read once
//   in one piece and once in small pieces, and both reads agree to the bit;
// - asking whether the list is at its end does not move it;
// - all of this holds read with heights (one more value per record) too.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "errors/run_error.h"
#include "source/angle_form.h"
#include "source/byte_supplier.h"
#include "numbers/six_byte_real.h"
#include "source/source_reader.h"
#include "numbers/source_record.h"

namespace {

constexpr source::AngleForm kForm = source::AngleForm::FUZZ_FORM;

[[noreturn]] void violated(const char* what) {
    std::fprintf(stderr, "reader invariant violated: %s\n", what);
    std::abort();
}

// Hands out the input in pieces of at most `piece` bytes; counts the calls
// made after the end, so that a reader asking for ever is caught.
class MemorySupplier : public source::ByteSupplier {
public:
    MemorySupplier(const std::uint8_t* data, std::size_t size, std::size_t piece)
        : data_(data), size_(size), piece_(piece) {}

    std::size_t supply(char* buffer, std::size_t capacity) override {
        const std::size_t n = std::min({capacity, piece_, size_ - pos_});
        if (n == 0 && ++callsAtEnd_ > kMaxCallsAtEnd)
            violated("the reader keeps asking for bytes after the end");
        if (n > 0) std::memcpy(buffer, data_ + pos_, n);
        pos_ += n;
        return n;
    }

private:
    // A reader may look at the end more than once (each end test, each token);
    // thousands of times for one list means it is not moving on.
    static constexpr int kMaxCallsAtEnd = 10000;
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t piece_;
    std::size_t pos_ = 0;
    int callsAtEnd_ = 0;
};

struct Outcome {
    std::vector<numbers::SourceRecord> records;
    std::optional<errors::RunError> error;
};

bool siteFits(const errors::RunError& e) {
    using errors::FailSite;
    switch (e.code) {
    case errors::kBadNumber:
        return e.site == FailSite::SourceInteger || e.site == FailSite::SourceReal ||
               e.site == FailSite::SourceCutShort || e.site == FailSite::SourceHeightLine;
    case errors::kRealOverflow:
        return e.site == FailSite::SourceStore || e.site == FailSite::SourceCompose ||
               e.site == FailSite::SourceHeightTooLarge;
    default:
        return false;
    }
}

void checkCanonical(const numbers::SixByteReal& v) {
    if (v.isZero()) {
        if (v != numbers::SixByteReal{}) violated("a zero angle is not the all-zero pattern");
        return;
    }
    const long double x = v.toLongDouble();
    if (!std::isfinite(x) || x == 0) violated("a nonzero angle is not a finite nonzero value");
    try {
        if (numbers::toSixByteReal(x, errors::FailSite::SourceStore) != v) violated("storing an angle again changes it");
    } catch (const errors::RunError&) {
        violated("storing an angle again overflows");
    }
}

Outcome readAll(const std::uint8_t* data, std::size_t size, std::size_t piece, bool heights) {
    Outcome out;
    source::SourceReader reader;
    reader.openSupplier(std::make_unique<MemorySupplier>(data, size, piece));
    try {
        for (;;) {
            const bool atEnd = reader.atEndOfRecords();
            if (reader.atEndOfRecords() != atEnd) violated("the end test moves the list");
            if (atEnd) break;
            const numbers::SourceRecord r = reader.readRecord(kForm, heights);
            checkCanonical(r.lat.value());
            checkCanonical(r.lon.value());
            checkCanonical(r.height.value());
            if (!heights && !r.height.value().isZero()) violated("a record read without heights has a height");
            out.records.push_back(r);
            if (out.records.size() > size) violated("more records than bytes");
        }
    } catch (const errors::RunError& e) {
        if (!siteFits(e)) {
            std::fprintf(stderr, "RunError %d at site %08X\n", e.code,
                         static_cast<unsigned>(e.site));
            violated("a read stopped with a code other than 106 or 205, or at a wrong site");
        }
        out.error = e;
    } catch (...) {
        violated("a read threw something other than a RunError");
    }
    reader.close();
    return out;
}

bool sameRecord(const numbers::SourceRecord& a, const numbers::SourceRecord& b) {
    return a.id == b.id && a.lat == b.lat && a.lon == b.lon && a.height == b.height;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One read in a single piece, one in small pieces whose length varies
    // with the input, to put the block boundaries everywhere.
    static constexpr std::size_t kSmallPieces[] = {1, 2, 3, 5, 8, 13};
    const std::size_t small = kSmallPieces[size % std::size(kSmallPieces)];

    for (const bool heights : {false, true}) {
        const Outcome whole = readAll(data, size, size + 1, heights);
        const Outcome pieces = readAll(data, size, small, heights);

        if (whole.records.size() != pieces.records.size())
            violated("the record count depends on how the bytes arrive");
        for (std::size_t i = 0; i < whole.records.size(); ++i)
            if (!sameRecord(whole.records[i], pieces.records[i]))
                violated("a record depends on how the bytes arrive");
        if (whole.error.has_value() != pieces.error.has_value() ||
            (whole.error && (whole.error->code != pieces.error->code ||
                             whole.error->site != pieces.error->site)))
            violated("the outcome depends on how the bytes arrive");
    }
    return 0;
}

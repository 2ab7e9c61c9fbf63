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

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "errors/run_error.h"
#include "fuzz/fuzz_support.h"
#include "source/angle_form.h"
#include "source/source_reader.h"
#include "numbers/source_record.h"

namespace fuzz_support {

[[noreturn]] void violated(const char* what) {
    std::fprintf(stderr, "reader invariant violated: %s\n", what);
    std::abort();
}

}  // namespace fuzz_support

namespace {

using fuzz_support::checkCanonical;
using fuzz_support::MemorySupplier;
using fuzz_support::violated;

constexpr source::AngleForm kForm = source::AngleForm::FUZZ_FORM;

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
    // One read in a single piece, one in small pieces.
    const std::size_t small = fuzz_support::smallPiece(size);

    for (const bool heights : {false, true}) {
        const Outcome whole = readAll(data, size, size + 1, heights);
        const Outcome pieces = readAll(data, size, small, heights);

        if (whole.records.size() != pieces.records.size())
            violated("the record count depends on how the bytes arrive");
        for (std::size_t i = 0; i < whole.records.size(); ++i)
            if (!sameRecord(whole.records[i], pieces.records[i]))
                violated("a record depends on how the bytes arrive");
        if (!fuzz_support::sameEnd(whole.error, pieces.error))
            violated("the outcome depends on how the bytes arrive");
    }
    return 0;
}

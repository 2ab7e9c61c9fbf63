// Fuzzes the delimited-text reader over arbitrary bytes, with the separator
// found or named, and a decimal comma or not (chosen by the input's first
// byte, which is then no part of the list).
//
// What must hold for every input:
// - the read ends: with the list's end, or with RunError 106 or 205 at a
//   site of the list's contents; nothing else is thrown;
// - every record consumes input: a list of n bytes yields at most n records;
// - every value is a canonical six-byte real (storing it again changes
//   nothing);
// - every text a record carries, its name and its cells, is a text a
//   document may hold (text::isDocumentText): the reader lets nothing else
//   through;
// - the outcome does not depend on how the bytes arrive: one piece and small
//   pieces give the same records, texts and failure.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "errors/run_error.h"
#include "fuzz/fuzz_support.h"
#include "source/delimited_reader.h"
#include "text/document_text.h"

namespace fuzz_support {

[[noreturn]] void violated(const char* what) {
    std::fprintf(stderr, "delimited reader invariant violated: %s\n", what);
    std::abort();
}

}  // namespace fuzz_support

namespace {

using fuzz_support::checkCanonical;
using fuzz_support::MemorySupplier;
using fuzz_support::violated;

struct Row {
    std::uint64_t lat, lon, height;
    std::vector<std::string> texts;
    bool operator==(const Row&) const = default;
};

struct Outcome {
    std::vector<Row> rows;
    std::optional<errors::RunError> error;
};

bool siteFits(const errors::RunError& e) {
    using errors::FailSite;
    switch (e.code) {
    case errors::kBadNumber:
        return e.site == FailSite::SourceReal || e.site == FailSite::SourceCutShort ||
               e.site == FailSite::SourceCells || e.site == FailSite::SourceQuote ||
               e.site == FailSite::SourceHeader || e.site == FailSite::SourceAngle ||
               e.site == FailSite::SourceText;
    case errors::kRealOverflow:
        return e.site == FailSite::SourceStore || e.site == FailSite::SourceCompose;
    default:
        return false;
    }
}

void checkText(std::string_view text) {
    if (!text::isDocumentText(text)) violated("a text that no document may hold came through");
}

Outcome readAll(const std::uint8_t* data, std::size_t size, std::size_t piece, const source::DelimitedRules& rules) {
    Outcome out;
    source::DelimitedReader reader;
    reader.openSupplier(std::make_unique<MemorySupplier>(data, size, piece));
    try {
        reader.start(rules);
        for (const source::CarriedColumn& column : reader.carried()) checkText(column.name);
        while (!reader.atEndOfRecords()) {
            const numbers::SourceRecord r = reader.readRecord();
            checkCanonical(r.lat.value());
            checkCanonical(r.lon.value());
            checkCanonical(r.height.value());
            const numbers::RecordTexts& t = reader.texts();
            Row row{r.lat.value().packed(), r.lon.value().packed(), r.height.value().packed(), {std::string(t.name)}};
            checkText(t.name);
            for (std::size_t i = 0; i < t.cellCount; ++i) {
                checkText(t.cells[i]);
                row.texts.emplace_back(t.cells[i]);
            }
            out.rows.push_back(std::move(row));
            if (out.rows.size() > size) violated("more records than bytes");
        }
    } catch (const errors::RunError& e) {
        if (!siteFits(e)) {
            std::fprintf(stderr, "RunError %d at site %08X\n", e.code, static_cast<unsigned>(e.site));
            violated("a read stopped with a code other than 106 or 205, or at a site not of the list");
        }
        out.error = e;
    } catch (...) {
        violated("a read threw something other than a RunError");
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    source::DelimitedRules rules;
    const std::uint8_t choice = data[0];
    constexpr source::Separator kSeparators[] = {source::Separator::Comma, source::Separator::Semicolon,
                                                 source::Separator::Tab, source::Separator::Blanks};
    if (choice & 4) rules.separator = kSeparators[choice & 3];
    rules.decimalComma = (choice & 8) != 0;
    rules.heights = (choice & 16) != 0;
    rules.angles = (choice & 32) == 0;
    ++data;
    --size;
    const Outcome whole = readAll(data, size, size + 1, rules);
    const Outcome pieces = readAll(data, size, fuzz_support::smallPiece(size), rules);
    if (whole.rows != pieces.rows) violated("the records depend on how the bytes arrive");
    if (!fuzz_support::sameEnd(whole.error, pieces.error))
        violated("the outcome depends on how the bytes arrive");
    return 0;
}

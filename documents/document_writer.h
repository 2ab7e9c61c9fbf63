#pragma once

#include <cstddef>
#include <cstring>

#include "documents/text_output.h"
#include "numbers/number_text.h"
#include "numbers/source_record.h"

namespace documents {

// Room for what one record contributes: the literal lines and three numbers.
inline constexpr int kRecordTextCapacity = 128 + 3 * numbers::kNumberTextCapacity;
static_assert(kRecordTextCapacity <= int(TextOutput::kMostReserved), "a record is formed in one reserve");

// Copies a literal into a record's buffer and returns the end.
template <std::size_t N>
char* appendLiteral(char* out, const char (&literal)[N]) {
    std::memcpy(out, literal, N - 1);
    return out + (N - 1);
}

// What a program's document contributes: a head once, a part per record in
// list order, a tail once. Writers keep no state.
class DocumentWriter {
public:
    virtual ~DocumentWriter() = default;
    virtual void writeHeader(TextOutput& result) const = 0;
    virtual void writeRecord(TextOutput& result, const numbers::SourceRecord& record) const = 0;
    virtual void writeFooter(TextOutput& result) const = 0;
};

// One placemark with a point per record, named after the record's id.
class PlacemarkDocument final : public DocumentWriter {
public:
    void writeHeader(TextOutput& result) const override;
    void writeRecord(TextOutput& result, const numbers::SourceRecord& record) const override;
    void writeFooter(TextOutput& result) const override;
};

// One placemark whose line string has a vertex per record.
class LineStringDocument final : public DocumentWriter {
public:
    void writeHeader(TextOutput& result) const override;
    void writeRecord(TextOutput& result, const numbers::SourceRecord& record) const override;
    void writeFooter(TextOutput& result) const override;
};

}  // namespace documents

#pragma once

#include "kml/text_output.h"
#include "source/source_record.h"

namespace kml {

// What a program's document contributes: a head once, a part per record in
// list order, a tail once. Writers keep no state.
class DocumentWriter {
public:
    virtual ~DocumentWriter() = default;
    virtual void writeHeader(TextOutput& result) const = 0;
    virtual void writeRecord(TextOutput& result, const source::SourceRecord& record) const = 0;
    virtual void writeFooter(TextOutput& result) const = 0;
};

// One placemark with a point per record, named after the record's id.
class PlacemarkDocument final : public DocumentWriter {
public:
    void writeHeader(TextOutput& result) const override;
    void writeRecord(TextOutput& result, const source::SourceRecord& record) const override;
    void writeFooter(TextOutput& result) const override;
};

// One placemark whose line string has a vertex per record.
class LineStringDocument final : public DocumentWriter {
public:
    void writeHeader(TextOutput& result) const override;
    void writeRecord(TextOutput& result, const source::SourceRecord& record) const override;
    void writeFooter(TextOutput& result) const override;
};

}  // namespace kml

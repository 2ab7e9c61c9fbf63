#pragma once
// The conversion itself, the one loop that every way of running shares: the
// document's head, a part per record in list order, the tail.

#include <cstdint>
#include <string>

#include "crs/reference_system.h"
#include "documents/document_writer.h"
#include "documents/text_output.h"
#include "numbers/source_record.h"
#include "source/angle_form.h"
#include "source/delimited_reader.h"
#include "source/source_reader.h"

namespace run {

// Told of the conversion's progress: the dialogue shows the count.
class ConversionObserver {
public:
    virtual ~ConversionObserver() = default;
    // After the head, before the first record, with the list, which the
    // command line looks into (its first lines, the bytes taken so far).
    virtual void started(source::SourceReader& list) = 0;
    // The same for a delimited list, read by its own reader.
    virtual void startedRows(source::DelimitedReader& /*list*/) {}
    // After each record's part, with the records converted so far and the
    // line the record began on.
    virtual void converted(std::int32_t count, const numbers::SourceRecord& record, std::uint64_t line) = 0;
    // Before the run stops on a point that cannot be transformed: the
    // record as read and the library's reason.
    virtual void notTransformed(const numbers::SourceRecord&, const std::string& /*reason*/) {}
    // Before converted(), for a point transformed from the list's system
    // that lies outside that system's area of use.
    virtual void outsideArea(const numbers::SourceRecord&, std::uint64_t /*line*/) {}
};

// How a list's records are read: the form of its angles, and in the
// command-line mode a height after the coordinates, the two values in the
// other order, and the system they are in.
struct ListRules {
    source::AngleForm form = source::AngleForm::DecimalDegrees;
    bool heights = false;
    bool swapAxes = false;
    // Null: WGS 84 degrees, latitude first, stored as read. Else each point
    // is transformed, in batches, and stored by the store rule.
    crs::ReferenceSystem* system = nullptr;
};

// Converts the whole list and returns the count; failures stop with a
// RunError and stops with the mode's stop (errors/run_end.h), the document
// then without its tail. A list with no record gives
// none: the loop tests for the end before each record.
std::int32_t convertList(source::SourceReader& list, const ListRules& rules, documents::TextOutput& result,
                         const documents::DocumentWriter& document, ConversionObserver& observer);

// The same for a delimited list, whose records come with their texts: each
// goes to the document's writeRow. The list has been started (its columns
// are known); `rules.form` and `rules.heights` are the reader's business.
std::int32_t convertRows(source::DelimitedReader& list, const ListRules& rules, documents::TextOutput& result,
                         const documents::DocumentWriter& document, ConversionObserver& observer);

inline std::int32_t convertList(source::SourceReader& list, source::AngleForm form, documents::TextOutput& result,
                                const documents::DocumentWriter& document, ConversionObserver& observer) {
    return convertList(list, ListRules{form}, result, document, observer);
}

}  // namespace run

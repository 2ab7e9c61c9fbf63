#pragma once
// The conversion itself, the one loop that every way of running shares: the
// document's head, a part per record in list order, the tail.

#include <cstdint>

#include "documents/document_writer.h"
#include "documents/text_output.h"
#include "numbers/source_record.h"
#include "source/angle_form.h"
#include "source/source_reader.h"

namespace run {

// Told of the conversion's progress: the dialogue shows the count.
class ConversionObserver {
public:
    virtual ~ConversionObserver() = default;
    // After the head, before the first record.
    virtual void started() = 0;
    // After each record's part, with the records converted so far.
    virtual void converted(std::int32_t count, const numbers::SourceRecord& record) = 0;
};

// Converts the whole list and returns the count; failures stop with a
// RunError and stops with the mode's stop (errors/run_end.h), the document
// then without its tail. A list with no record gives
// none: the loop tests for the end before each record.
std::int32_t convertList(source::SourceReader& list, source::AngleForm form, documents::TextOutput& result,
                         const documents::DocumentWriter& document, ConversionObserver& observer);

}  // namespace run

#include "run/convert_list.h"

#include "errors/run_end.h"

namespace run {

std::int32_t convertList(source::SourceReader& list, source::AngleForm form, documents::TextOutput& result,
                         const documents::DocumentWriter& document, ConversionObserver& observer) {
    std::int32_t count = 0;
    try {
        document.writeHeader(result);
        observer.started();
        while (!list.atEndOfRecords()) {
            const numbers::SourceRecord record = list.readRecord(form);
            document.writeRecord(result, record);
            // A count past the largest 32-bit value wraps to the most negative.
            count = std::int32_t(std::uint32_t(count) + 1u);
            observer.converted(count, record);
        }
        document.writeFooter(result);
    } catch (const errors::RunEnd&) {
        // Whatever stops the run, the blocks already formed go out first. A
        // writer of single blocks had sent them before it could meet the
        // stop, so a failure to write them (the disk full) is what stopped
        // the run, and replaces the stop on its way out.
        result.writeOutWholeBlocks();
        throw;
    }
    // Likewise before anything after the conversion can fail.
    result.writeOutWholeBlocks();
    return count;
}

}  // namespace run

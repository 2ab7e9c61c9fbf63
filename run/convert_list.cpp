#include "run/convert_list.h"

namespace run {

std::int32_t convertList(source::SourceReader& list, source::AngleForm form, kml::TextOutput& result,
                         const kml::DocumentWriter& document, ConversionObserver& observer) {
    document.writeHeader(result);
    observer.started();
    std::int32_t count = 0;
    while (!list.atEndOfRecords()) {
        const numbers::SourceRecord record = list.readRecord(form);
        document.writeRecord(result, record);
        // A count past the largest 32-bit value wraps to the most negative.
        count = std::int32_t(std::uint32_t(count) + 1u);
        observer.converted(count, record);
    }
    document.writeFooter(result);
    return count;
}

}  // namespace run

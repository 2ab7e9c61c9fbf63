#include "run/convert_list.h"

#include <charconv>
#include <cmath>
#include <tuple>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "errors/run_end.h"
#include "errors/run_error.h"

namespace run {
namespace {

// A count past the largest 32-bit value wraps to the most negative.
std::int32_t countedOne(std::int32_t count) { return std::int32_t(std::uint32_t(count) + 1u); }

// The records of a list in WGS 84 degrees, each written as it is read; the
// heights and the order of the two values are decided once for the list,
// not per record.
template <bool heights, bool swapAxes>
std::int32_t convertAsRead(source::SourceReader& list, const ListRules& rules, documents::TextOutput& result,
                           const documents::DocumentWriter& document, ConversionObserver& observer) {
    std::int32_t count = 0;
    while (!list.atEndOfRecords()) {
        numbers::SourceRecord record =
            heights ? list.readRecordWithHeight(rules.form) : list.readRecord(rules.form);
        if constexpr (swapAxes) std::swap(record.lat, record.lon);
        document.writeRecord(result, record);
        count = countedOne(count);
        observer.converted(count, record, list.recordLine());
    }
    return count;
}

// The records of a list in another system, transformed a batch at a time:
// one call of the library for kBatchSize points, read before any is written.
// The batch is allocated once per list, so memory stays the same whatever
// the list's length. Before the list waits for more (a pipe whose writer is
// slow), the points read so far are transformed and written, so that the
// progress and the warnings show where a stalled list is.
class TransformedBatches final : public source::BeforeWait {
public:
    static constexpr std::size_t kBatchSize = 512;

    TransformedBatches(source::SourceReader& list, const ListRules& rules, documents::TextOutput& result,
                       const documents::DocumentWriter& document, ConversionObserver& observer)
        : list_(list), rules_(rules), result_(result), document_(document), observer_(observer),
          transformation_(rules.system->transformation()), area_(rules.system->areaOfUse()),
          batch_(std::make_unique<Batch>()) {}

    std::int32_t convert() {
        list_.tellBeforeWait(this);
        try {
            while (!list_.atEndOfRecords()) {
                // Read whole before it is placed: the batch may be written
                // out during the read, before a wait.
                const numbers::SourceRecord record = list_.readRecord(rules_.form, rules_.heights);
                batch_->records[size_] = record;
                batch_->places[size_] = list_.recordPlace();
                if (++size_ == kBatchSize) writeBatch();
            }
        } catch (const errors::RunEnd&) {
            // The records before the failure are written, as one at a time
            // would have written them; a point among them that cannot be
            // transformed stops the run first, being earlier.
            list_.tellBeforeWait(nullptr);
            writeBatch();
            throw;
        }
        list_.tellBeforeWait(nullptr);
        writeBatch();
        return count_;
    }

    void beforeWait() override { writeBatch(); }

private:
    struct Batch {
        numbers::SourceRecord records[kBatchSize];
        source::SourceReader::RecordPlace places[kBatchSize];
        double first[kBatchSize];
        double second[kBatchSize];
    };

    // The record's two values in the system's axis order. The stored values
    // are 40-bit binary fractions: a double holds each exactly.
    std::pair<double, double> systemValues(const numbers::SourceRecord& record) const {
        const double a = double(record.lat.toLongDouble());
        const double b = double(record.lon.toLongDouble());
        return rules_.swapAxes ? std::pair(b, a) : std::pair(a, b);
    }

    void writeBatch() {
        const std::size_t size = std::exchange(size_, 0);
        if (size == 0) return;
        Batch& b = *batch_;
        for (std::size_t i = 0; i < size; ++i) std::tie(b.first[i], b.second[i]) = systemValues(b.records[i]);
        transformation_.toWgs84(b.first, b.second, size);
        for (std::size_t i = 0; i < size; ++i) {
            numbers::SourceRecord& record = b.records[i];
            if (std::isinf(b.first[i])) notTransformed(record, b.places[i]);
            record.lat = stored(b.first[i], record, b.places[i]);
            record.lon = stored(b.second[i], record, b.places[i]);
            document_.writeRecord(result_, record);
            count_ = countedOne(count_);
            // The point as it is held and written, by the rule of the
            // ranges the warnings hold every point to.
            if (!area_.contains(double(record.lat.toLongDouble()), double(record.lon.toLongDouble())))
                observer_.outsideArea(record, b.places[i].line);
            observer_.converted(count_, record, b.places[i].line);
        }
    }

    // A transformed value by the store rule, which fails (205) only on a
    // magnitude of 2^127 and more: a geographic system in radians gives one
    // for a value of about 3E36. The failure is the record's, at its place.
    numbers::SixByteReal stored(double value, const numbers::SourceRecord& record,
                                const source::SourceReader::RecordPlace& place) {
        try {
            return numbers::toSixByteReal(value, errors::FailSite::SourceTransform);
        } catch (const errors::RunError&) {
            char text[32];
            const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 6).ptr;
            observer_.notTransformed(record, std::string(text, end));
            list_.blameRecord(place);
            throw;
        }
    }

    [[noreturn]] void notTransformed(const numbers::SourceRecord& record,
                                     const source::SourceReader::RecordPlace& place) {
        const auto [first, second] = systemValues(record);
        observer_.notTransformed(record, transformation_.whyNotTransformed(first, second));
        list_.blameRecord(place);
        errors::fail(errors::kNotTransformed, errors::FailSite::SourceTransform);
    }

    source::SourceReader& list_;
    const ListRules& rules_;
    documents::TextOutput& result_;
    const documents::DocumentWriter& document_;
    ConversionObserver& observer_;
    crs::Transformation& transformation_;
    const crs::AreaOfUse& area_;
    std::unique_ptr<Batch> batch_;
    std::size_t size_ = 0;
    std::int32_t count_ = 0;
};

// A delimited list's records, transformed a batch at a time as above; the
// texts of each are copied into one piece of memory for the batch, kept
// from list to list, and handed to the document with their record.
class TransformedRows {
public:
    static constexpr std::size_t kBatchSize = 512;

    TransformedRows(source::DelimitedReader& list, const ListRules& rules, documents::TextOutput& result,
                    const documents::DocumentWriter& document, ConversionObserver& observer)
        : list_(list), rules_(rules), result_(result), document_(document), observer_(observer),
          batch_(std::make_unique<Batch>()) {}

    std::int32_t convert() {
        while (!list_.atEndOfRecords()) {
            try {
                do {
                    batch_->records[size_] = list_.readRecord();
                    batch_->places[size_] = list_.recordPlace();
                    keepTexts(list_.texts());
                    ++size_;
                } while (size_ < kBatchSize && !list_.atEndOfRecords());
            } catch (const errors::RunEnd&) {
                writeBatch();
                throw;
            }
            writeBatch();
        }
        return count_;
    }

private:
    struct Batch {
        numbers::SourceRecord records[kBatchSize];
        source::DelimitedReader::RecordPlace places[kBatchSize];
        double first[kBatchSize];
        double second[kBatchSize];
        std::size_t textsAt[kBatchSize];  // where each record's texts begin in `texts`' sizes
    };

    // The name, then each carried cell, one after the other in `texts_`,
    // their sizes in `sizes_`.
    void keepTexts(const numbers::RecordTexts& texts) {
        batch_->textsAt[size_] = sizes_.size();
        texts_.append(texts.name);
        sizes_.push_back(texts.name.size());
        for (std::size_t i = 0; i < texts.cellCount; ++i) {
            texts_.append(texts.cells[i]);
            sizes_.push_back(texts.cells[i].size());
        }
        cellCount_ = texts.cellCount;
    }

    void writeBatch() {
        const std::size_t size = std::exchange(size_, 0);
        Batch& b = *batch_;
        for (std::size_t i = 0; i < size; ++i) {
            b.first[i] = double(b.records[i].lat.toLongDouble());
            b.second[i] = double(b.records[i].lon.toLongDouble());
        }
        rules_.system->toWgs84(b.first, b.second, size);
        const crs::AreaOfUse& area = rules_.system->areaOfUse();
        cells_.resize(cellCount_);
        std::size_t at = 0;  // in texts_
        for (std::size_t i = 0; i < size; ++i) {
            numbers::SourceRecord& record = b.records[i];
            if (std::isinf(b.first[i])) notTransformed(i);
            record.lat = numbers::toSixByteReal(b.first[i], errors::FailSite::SourceTransform);
            record.lon = numbers::toSixByteReal(b.second[i], errors::FailSite::SourceTransform);
            std::size_t k = b.textsAt[i];
            numbers::RecordTexts texts;
            texts.name = std::string_view(texts_.data() + at, sizes_[k]);
            at += sizes_[k++];
            for (std::size_t c = 0; c < cellCount_; ++c) {
                cells_[c] = std::string_view(texts_.data() + at, sizes_[k]);
                at += sizes_[k++];
            }
            texts.cells = cells_.data();
            texts.cellCount = cellCount_;
            document_.writeRow(result_, record, texts);
            count_ = countedOne(count_);
            if (!area.contains(b.first[i], b.second[i])) observer_.outsideArea(record, b.places[i].line);
            observer_.converted(count_, record, b.places[i].line);
        }
        texts_.clear();
        sizes_.clear();
    }

    [[noreturn]] void notTransformed(std::size_t i) {
        Batch& b = *batch_;
        observer_.notTransformed(b.records[i], rules_.system->whyNotTransformed(double(b.records[i].lat.toLongDouble()),
                                                                               double(b.records[i].lon.toLongDouble())));
        list_.blameRecord(b.places[i]);
        errors::fail(errors::kNotTransformed, errors::FailSite::SourceTransform);
    }

    source::DelimitedReader& list_;
    const ListRules& rules_;
    documents::TextOutput& result_;
    const documents::DocumentWriter& document_;
    ConversionObserver& observer_;
    std::unique_ptr<Batch> batch_;
    std::string texts_;
    std::vector<std::size_t> sizes_;
    std::vector<std::string_view> cells_;
    std::size_t cellCount_ = 0;
    std::size_t size_ = 0;
    std::int32_t count_ = 0;
};

// The records in WGS 84 degrees, each written as it is read.
std::int32_t rowsAsRead(source::DelimitedReader& list, documents::TextOutput& result,
                        const documents::DocumentWriter& document, ConversionObserver& observer) {
    std::int32_t count = 0;
    while (!list.atEndOfRecords()) {
        const numbers::SourceRecord record = list.readRecord();
        document.writeRow(result, record, list.texts());
        count = countedOne(count);
        observer.converted(count, record, list.recordLine());
    }
    return count;
}

}  // namespace

std::int32_t convertRows(source::DelimitedReader& list, const ListRules& rules, documents::TextOutput& result,
                         const documents::DocumentWriter& document, ConversionObserver& observer) {
    std::int32_t count = 0;
    try {
        document.writeHeader(result);
        observer.startedRows(list);
        count = rules.system == nullptr ? rowsAsRead(list, result, document, observer)
                                        : TransformedRows(list, rules, result, document, observer).convert();
        document.writeFooter(result);
    } catch (const errors::RunEnd&) {
        result.writeOutWholeBlocks();
        throw;
    }
    result.writeOutWholeBlocks();
    return count;
}

std::int32_t convertList(source::SourceReader& list, const ListRules& rules, documents::TextOutput& result,
                         const documents::DocumentWriter& document, ConversionObserver& observer) {
    std::int32_t count = 0;
    try {
        document.writeHeader(result);
        observer.started(list);
        if (rules.system == nullptr) {
            using Convert = std::int32_t (*)(source::SourceReader&, const ListRules&, documents::TextOutput&,
                                             const documents::DocumentWriter&, ConversionObserver&);
            const Convert convert = rules.heights ? (rules.swapAxes ? convertAsRead<true, true> : convertAsRead<true, false>)
                                                  : (rules.swapAxes ? convertAsRead<false, true> : convertAsRead<false, false>);
            count = convert(list, rules, result, document, observer);
        } else {
            count = TransformedBatches(list, rules, result, document, observer).convert();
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

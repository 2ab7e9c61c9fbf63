#include "run/convert_list.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "errors/run_end.h"
#include "errors/run_error.h"
#include "os/processors.h"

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
    numbers::SourceRecord record;
    while (!list.atEndOfRecords()) {
        if constexpr (heights)
            record = list.readRecordWithHeight(rules.form);
        else
            list.readRecordInto(rules.form, record);
        if constexpr (swapAxes) std::swap(record.lat, record.lon);
        document.writeRecord(result, record);
        count = countedOne(count);
        observer.converted(count, record, list.recordLine());
    }
    return count;
}

// How the records of each kind of list are read into a batch and written
// from it: a plain list's record is all there is; a delimited list's row
// also has its texts (its name and carried cells), which the batch keeps.
struct PlainList {
    using Reader = source::SourceReader;
    using Place = source::SourceReader::RecordPlace;
    struct Texts {
        void clear() {}
    };
    static numbers::SourceRecord read(Reader& list, const ListRules& rules) {
        return list.readRecord(rules.form, rules.heights);
    }
    // The bytes of the list, where it is a regular file, and those before
    // the last record read: how long the list will be (0: not known).
    static std::uint64_t size(const Reader& list) { return list.regularFileSize(); }
    static std::uint64_t bytesBefore(const Reader& list) { return list.recordPlace().offset; }
    static void keep(Texts&, std::size_t, const Reader&) {}
    static void write(const documents::DocumentWriter& document, documents::TextOutput& result,
                      const numbers::SourceRecord& record, Texts&, std::size_t) {
        document.writeRecord(result, record);
    }
};

template <std::size_t size>
struct RowTexts {
    // The name, then each carried cell of each row, one after the other in
    // `bytes`, their sizes in `sizes`; where each row's begin. Kept from
    // batch to batch: no memory is asked for once the first are read.
    std::string bytes;
    std::vector<std::size_t> sizes;
    std::size_t sizesAt[size];
    std::size_t bytesAt[size];
    std::size_t cellCount = 0;
    std::vector<std::string_view> cells;  // the row being written
    void clear() {
        bytes.clear();
        sizes.clear();
    }
};

struct DelimitedList {
    static constexpr std::size_t kBatchSize = 512;
    using Reader = source::DelimitedReader;
    using Place = source::DelimitedReader::RecordPlace;
    using Texts = RowTexts<kBatchSize>;
    static numbers::SourceRecord read(Reader& list, const ListRules&) { return list.readRecord(); }
    static std::uint64_t size(const Reader&) { return 0; }
    static std::uint64_t bytesBefore(const Reader&) { return 0; }
    static void keep(Texts& kept, std::size_t i, const Reader& list) {
        const numbers::RecordTexts& texts = list.texts();
        kept.sizesAt[i] = kept.sizes.size();
        kept.bytesAt[i] = kept.bytes.size();
        kept.bytes.append(texts.name);
        kept.sizes.push_back(texts.name.size());
        for (std::size_t c = 0; c < texts.cellCount; ++c) {
            kept.bytes.append(texts.cells[c]);
            kept.sizes.push_back(texts.cells[c].size());
        }
        kept.cellCount = texts.cellCount;
    }
    static void write(const documents::DocumentWriter& document, documents::TextOutput& result,
                      const numbers::SourceRecord& record, Texts& kept, std::size_t i) {
        kept.cells.resize(kept.cellCount);
        std::size_t k = kept.sizesAt[i], at = kept.bytesAt[i];
        numbers::RecordTexts texts;
        texts.name = std::string_view(kept.bytes.data() + at, kept.sizes[k]);
        at += kept.sizes[k++];
        for (std::size_t c = 0; c < kept.cellCount; ++c) {
            kept.cells[c] = std::string_view(kept.bytes.data() + at, kept.sizes[k]);
            at += kept.sizes[k++];
        }
        texts.cells = kept.cells.data();
        texts.cellCount = kept.cellCount;
        document.writeRow(result, record, texts);
    }
};

// A batch of records of a list in another system: read, then made ready
// (transformed in one call of the library, stored, held to the area of
// use), then written.
template <typename List>
struct Batch {
    static constexpr std::size_t kSize = 512;
    // What became of each point when the batch was made ready.
    enum Outcome : std::uint8_t { Ready, NotTransformed, LatitudeTooLarge, LongitudeTooLarge };
    std::size_t size = 0;
    bool ready = false;  // by a worker: guarded by the workers' lock
    numbers::SourceRecord records[kSize];
    typename List::Place places[kSize];
    double first[kSize];
    double second[kSize];
    Outcome outcomes[kSize];
    bool outsideArea[kSize];
    typename List::Texts texts;
};
static_assert(DelimitedList::kBatchSize == Batch<DelimitedList>::kSize);

// How a batch is made ready, the same on the thread that reads the list and
// on a worker: the records' two values in the system's axis order, their
// transformation, and each point that has a place in WGS 84 stored by the
// store rule (its record then holds WGS 84 degrees) and held to the area as
// it is stored, by the rule of the ranges the warnings hold every point to.
// A point that fails keeps its record as read, and its results, for the
// failure to say.
struct BatchPreparation {
    crs::Transformation& transformation;
    const crs::AreaOfUse& area;
    bool swapAxes;

    // The stored values are 40-bit binary fractions: a double holds each
    // exactly.
    std::pair<double, double> systemValues(const numbers::SourceRecord& record) const {
        const double a = record.lat.toDouble();
        const double b = record.lon.toDouble();
        return swapAxes ? std::pair(b, a) : std::pair(a, b);
    }

    template <typename Batch>
    void operator()(Batch& b) const {
        for (std::size_t i = 0; i < b.size; ++i) std::tie(b.first[i], b.second[i]) = systemValues(b.records[i]);
        transformation.toWgs84(b.first, b.second, b.size);
        for (std::size_t i = 0; i < b.size; ++i) {
            b.outsideArea[i] = false;
            if (std::isinf(b.first[i])) {
                b.outcomes[i] = Batch::NotTransformed;
                continue;
            }
            // The store rule fails (205) only on a magnitude of 2^127 and
            // more: a geographic system in radians gives one for a value of
            // about 3E36.
            const auto lat = numbers::storeDouble(b.first[i]);
            const auto lon = numbers::storeDouble(b.second[i]);
            if (!lat || !lon) {
                b.outcomes[i] = !lat ? Batch::LatitudeTooLarge : Batch::LongitudeTooLarge;
                continue;
            }
            b.outcomes[i] = Batch::Ready;
            b.records[i].lat = *lat;
            b.records[i].lon = *lon;
            b.outsideArea[i] = !area.contains(lat->toDouble(), lon->toDouble());
        }
    }
};

// Batches transformed on worker threads, each thread with its own
// transformation (its own context of the library), taken in the order they
// were handed over. What a batch gives does not depend on the thread that
// transformed it: the same point gives the same result from every
// transformation of a system.
template <typename Batch>
class TransformWorkers {
public:
    TransformWorkers(crs::ReferenceSystem& system, const BatchPreparation& preparation, int count)
        : preparation_(preparation) {
        // Made here, on the thread that opened the system; each then used
        // by its one thread only.
        for (int i = 0; i < count; ++i) transformations_.push_back(system.newTransformation());
        for (int i = 0; i < count; ++i) threads_.emplace_back([this, i] { work(*transformations_[i]); });
    }
    ~TransformWorkers() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            ending_ = true;
        }
        workToDo_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }
    TransformWorkers(const TransformWorkers&) = delete;
    TransformWorkers& operator=(const TransformWorkers&) = delete;

    void handOver(Batch& batch) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            batch.ready = false;
            queue_.push_back(&batch);
        }
        workToDo_.notify_one();
    }
    void waitFor(Batch& batch) {
        std::unique_lock<std::mutex> lock(mutex_);
        batchDone_.wait(lock, [&batch] { return batch.ready; });
    }
    // Takes back a batch no worker has begun, for the caller to make ready
    // itself rather than wait; false when one has.
    bool takeBack(Batch& batch) {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto at = std::find(queue_.begin(), queue_.end(), &batch);
        if (at == queue_.end()) return false;
        queue_.erase(at);
        return true;
    }
    // Takes back the batch handed over last, if no worker has begun it: the
    // one the workers would come to last.
    Batch* takeBackNewest() {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (queue_.empty()) return nullptr;
        Batch* batch = queue_.back();
        queue_.pop_back();
        return batch;
    }
    // A batch taken back and made ready by the caller.
    void doneHere(Batch& batch) {
        const std::lock_guard<std::mutex> lock(mutex_);
        batch.ready = true;
    }
    bool isDone(Batch& batch) {
        const std::lock_guard<std::mutex> lock(mutex_);
        return batch.ready;
    }

private:
    void work(crs::Transformation& transformation) {
        for (;;) {
            Batch* batch = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                workToDo_.wait(lock, [this] { return ending_ || !queue_.empty(); });
                if (ending_) return;
                batch = queue_.front();
                queue_.pop_front();
            }
            BatchPreparation{transformation, preparation_.area, preparation_.swapAxes}(*batch);
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                batch->ready = true;
            }
            batchDone_.notify_all();
        }
    }

    const BatchPreparation preparation_;
    std::vector<std::unique_ptr<crs::Transformation>> transformations_;
    std::mutex mutex_;
    std::condition_variable workToDo_;
    std::condition_variable batchDone_;
    std::deque<Batch*> queue_;
    bool ending_ = false;
    std::vector<std::thread> threads_;  // last: they start once all the rest is there
};

// The records of a list (plain or delimited) in another system, transformed
// a batch at a time:
// one call of the library for Batch::kSize points, read before any is
// written. Memory stays the same whatever the list's length: the batches
// are allocated once per list.
//
// A long list's batches are transformed on worker threads while the next
// are read, and written in list order as each is done: the same bytes as on
// one thread, and a point that cannot be transformed stops the run at its
// record with nothing after it written, since batches are written only in
// order. The workers start only once a list has shown itself long
// (kPointsBeforeWorkers): a short list costs no thread.
//
// Before the list waits for more (a pipe whose writer is slow), the points
// read so far are transformed and written, so that the progress and the
// warnings show where a stalled list is.
template <typename List>
class TransformedBatches final : public source::BeforeWait {
    using Batch = run::Batch<List>;

public:
    // Below this many points the threads and their copies of the
    // transformation do not pay: some 6 ms of the library's work on one
    // core. Even where each copy is the bare projection (0.01 ms to make,
    // against 0.3 ms for PROJ's transformation), with the workers after 8
    // batches a list of 5 000 points took 0.5 ms longer on four processors:
    // the threads' start and end cost more than its last 900 points.
    static constexpr std::int32_t kPointsBeforeWorkers = 32 * Batch::kSize;
    // A regular file says sooner whether the list is that long: after this
    // many points, if the bytes still ahead hold at least the rest of
    // kPointsBeforeWorkers at the bytes per point so far, the workers start
    // then (some 3 ms sooner for a long list on four processors). Looked at
    // once per list, with one look at the file.
    static constexpr std::int32_t kPointsBeforeLooking = 4 * Batch::kSize;
    // Batches in flight per worker: one being made ready and one queued for
    // it, so that a worker finds its next batch there and need not be woken;
    // and two more, the one being filled and one queued beyond. This thread
    // never waits while one is queued (it makes that one ready itself), so
    // a deeper ring buys no speed, only memory (some 50 KiB a batch).
    static constexpr int kBatchesPerWorker = 2;
    static constexpr int kBatchesBeyondWorkers = 2;
    // Reading and writing a point costs this thread about a fifth of what
    // transforming it costs a worker: past some five workers the reading is
    // what the list waits for, and another worker is memory for nothing.
    static constexpr int kMostWorkers = 6;

    TransformedBatches(typename List::Reader& list, const ListRules& rules, documents::TextOutput& result,
                       const documents::DocumentWriter& document, ConversionObserver& observer)
        : list_(list), rules_(rules), result_(result), document_(document), observer_(observer),
          transformation_(rules.system->transformation()),
          prepare_{transformation_, rules.system->areaOfUse(), rules.swapAxes} {
        batches_.push_back(std::make_unique<Batch>());
    }

    std::int32_t convert() {
        list_.tellBeforeWait(this);
        try {
            while (!list_.atEndOfRecords()) {
                // Read whole before it is placed: the batch may be written
                // out during the read, before a wait.
                const numbers::SourceRecord record = List::read(list_, rules_);
                Batch& batch = filling();
                if (batch.size == 0) batch.texts.clear();
                batch.records[batch.size] = record;
                batch.places[batch.size] = list_.recordPlace();
                List::keep(batch.texts, batch.size, list_);
                if (++batch.size == Batch::kSize) batchFull();
            }
        } catch (const errors::RunEnd&) {
            // A failure of the list: the records before it are written, as
            // one at a time would have written them; a point among them
            // that cannot be transformed stops the run first, being
            // earlier. A failure in writing them has ended the run already.
            list_.tellBeforeWait(nullptr);
            writeAll();
            throw;
        }
        list_.tellBeforeWait(nullptr);
        writeAll();
        return count_;
    }

    void beforeWait() override { writeAll(); }

private:
    Batch& filling() { return *batches_[(oldest_ + inFlight_) % batches_.size()]; }

    void batchFull() {
        if (!workers_) {
            Batch& batch = filling();
            prepare_(batch);
            write(batch);
            if (!workersLooked_ && (count_ >= kPointsBeforeWorkers || longFileAhead())) startWorkers();
            return;
        }
        handOver();
        // What is done is written at once, for the progress and the
        // warnings; a full ring waits for its oldest.
        while (inFlight_ > 0 && workers_->isDone(*batches_[oldest_])) writeOldest();
        if (inFlight_ == batches_.size()) writeOldest();
    }

    bool longFileAhead() {
        if (sizeLooked_ || count_ < kPointsBeforeLooking) return false;
        sizeLooked_ = true;
        const std::uint64_t size = List::size(list_), before = List::bytesBefore(list_);
        if (size <= before || before == 0) return false;
        // In doubles: a heuristic, and the product can pass 2^64.
        return double(size - before) * double(count_) >= double(kPointsBeforeWorkers - count_) * double(before);
    }

    void startWorkers() {
        // This thread reads and writes, the others make batches ready: on
        // one processor there is no other. Looked at once per list.
        workersLooked_ = true;
        const int workers = std::min(os::processorsAvailable() - 1, kMostWorkers);
        if (workers < 1) return;
        while (batches_.size() < std::size_t(workers * kBatchesPerWorker + kBatchesBeyondWorkers))
            batches_.push_back(std::make_unique<Batch>());
        workers_ = std::make_unique<TransformWorkers<Batch>>(*rules_.system, prepare_, workers);
    }

    void handOver() {
        Batch& batch = filling();
        workers_->handOver(batch);
        ++inFlight_;
    }

    void writeOldest() {
        Batch& batch = *batches_[oldest_];
        // The oldest still queued (the workers lag, or wait for their
        // processors): made ready here, by this thread's own transformation.
        // While a worker makes it ready, this thread makes ready the newest
        // still queued rather than wait: the processors stay busy, and this
        // one is the list's only reader, so the sooner back to reading the
        // better; it waits only when nothing is left queued.
        if (workers_->takeBack(batch)) prepare_(batch);
        else {
            while (!workers_->isDone(batch)) {
                Batch* newest = workers_->takeBackNewest();
                if (newest == nullptr) {
                    workers_->waitFor(batch);
                    break;
                }
                prepare_(*newest);
                workers_->doneHere(*newest);
            }
        }
        oldest_ = (oldest_ + 1) % batches_.size();
        --inFlight_;
        write(batch);
    }

    // Everything read so far, transformed and written.
    void writeAll() {
        if (ended_) return;
        Batch& batch = filling();
        if (!workers_) {
            if (batch.size == 0) return;
            prepare_(batch);
            write(batch);
            return;
        }
        if (batch.size > 0) handOver();
        while (inFlight_ > 0) writeOldest();
    }

    // A batch made ready, written, its records in order; the batch is empty
    // after, whatever stops the writing.
    void write(Batch& b) {
        const std::size_t size = std::exchange(b.size, 0);
        try {
            for (std::size_t i = 0; i < size; ++i) {
                const numbers::SourceRecord& record = b.records[i];
                if (b.outcomes[i] != Batch::Ready) failed(b, i);
                List::write(document_, result_, record, b.texts, i);
                count_ = countedOne(count_);
                if (b.outsideArea[i]) observer_.outsideArea(record, b.places[i].line);
                observer_.converted(count_, record, b.places[i].line);
            }
        } catch (...) {
            // A failure or a stop here ends the run at this record: nothing
            // after it is written, whatever is already made ready.
            ended_ = true;
            throw;
        }
    }

    // The failure of a point, at its record's place: PROJ's reason, asked
    // again for the point as read; for a result too large to hold, the
    // value.
    [[noreturn]] void failed(const Batch& b, std::size_t i) {
        const numbers::SourceRecord& record = b.records[i];
        if (b.outcomes[i] == Batch::NotTransformed) {
            const auto [first, second] = prepare_.systemValues(record);
            observer_.notTransformed(record, transformation_.whyNotTransformed(first, second));
            list_.blameRecord(b.places[i]);
            errors::fail(errors::kNotTransformed, errors::FailSite::SourceTransform);
        }
        const double value = b.outcomes[i] == Batch::LatitudeTooLarge ? b.first[i] : b.second[i];
        char text[32];
        const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 6).ptr;
        observer_.notTransformed(record, std::string(text, end));
        list_.blameRecord(b.places[i]);
        errors::fail(errors::kRealOverflow, errors::FailSite::SourceTransform);
    }

    typename List::Reader& list_;
    const ListRules& rules_;
    documents::TextOutput& result_;
    const documents::DocumentWriter& document_;
    ConversionObserver& observer_;
    crs::Transformation& transformation_;
    const BatchPreparation prepare_;
    // A ring: inFlight_ batches handed to the workers from oldest_ on, then
    // the one being filled.
    std::vector<std::unique_ptr<Batch>> batches_;
    std::size_t oldest_ = 0;
    std::size_t inFlight_ = 0;
    std::int32_t count_ = 0;
    bool ended_ = false;  // a record's writing stopped the run
    bool workersLooked_ = false;
    bool sizeLooked_ = false;
    std::unique_ptr<TransformWorkers<Batch>> workers_;  // after the batches: joined before they go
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

// The document's head, the records that `records` writes (returning how
// many), and its tail.
template <typename Records>
std::int32_t wholeDocument(documents::TextOutput& result, const documents::DocumentWriter& document,
                           Records records) {
    std::int32_t count = 0;
    try {
        document.writeHeader(result);
        count = records();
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

}  // namespace

std::int32_t convertRows(source::DelimitedReader& list, const ListRules& rules, documents::TextOutput& result,
                         const documents::DocumentWriter& document, ConversionObserver& observer) {
    return wholeDocument(result, document, [&] {
        observer.startedRows(list);
        return rules.system == nullptr
                   ? rowsAsRead(list, result, document, observer)
                   : TransformedBatches<DelimitedList>(list, rules, result, document, observer).convert();
    });
}

std::int32_t convertList(source::SourceReader& list, const ListRules& rules, documents::TextOutput& result,
                         const documents::DocumentWriter& document, ConversionObserver& observer) {
    return wholeDocument(result, document, [&] {
        observer.started(list);
        if (rules.system != nullptr)
            return TransformedBatches<PlainList>(list, rules, result, document, observer).convert();
        using Convert = std::int32_t (*)(source::SourceReader&, const ListRules&, documents::TextOutput&,
                                         const documents::DocumentWriter&, ConversionObserver&);
        const Convert convert = rules.heights ? (rules.swapAxes ? convertAsRead<true, true> : convertAsRead<true, false>)
                                              : (rules.swapAxes ? convertAsRead<false, true> : convertAsRead<false, false>);
        return convert(list, rules, result, document, observer);
    });
}

}  // namespace run

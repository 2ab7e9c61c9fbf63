// The records of a list in another system, transformed on worker threads:
// written in list order whoever made each batch ready, and a point that
// cannot be transformed stops the run at its own record, also when the
// reading thread made its batch ready out of turn while a worker still held
// an older one.
//
// The system here is WGS 84 degrees under another name: its transformation
// gives back what it is given, so a list converted through it must give the
// document the same list gives read as degrees. The workers' transformations
// are held at a gate until the reading thread has made batches ready itself
// while they wait, which is the turn this test is about.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>

#include "crs/reference_system.h"
#include "documents/document_writer.h"
#include "documents/text_output.h"
#include "errors/run_error.h"
#include "os/processors.h"
#include "run/convert_list.h"
#include "source/source_reader.h"
#include "support/memory_source.h"
#include "support/recording_sink.h"

namespace {

// Longer than the list the workers wait for, with room for many batches after.
constexpr int kRecords = 40'000;
// The reading thread's batches made ready while the workers wait: the gate
// opens after this many, and with `failSecond` the second has a point that
// cannot be transformed. The second is always one made out of turn: the
// first may be the oldest, taken back before any worker began it, but the
// workers then hold the next.
constexpr int kHelpsBeforeOpening = 3;
// No wait here is meant to end by time: the bound only turns a fault that
// would hang the test into a failure, the gate then open for good.
constexpr auto kLongestWait = std::chrono::seconds(30);

struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool workersMade = false;
    int workersWaiting = 0;
    int helps = 0;
    bool open = false;
    bool timedOut = false;
};

void identity(double*, double*, std::size_t) {}

// A worker's: waits at the gate before each batch, then gives the points back.
class WorkerTransformation final : public crs::Transformation {
public:
    explicit WorkerTransformation(Gate& gate) : gate_(gate) {}
    void toWgs84(double* first, double* second, std::size_t count) override {
        std::unique_lock<std::mutex> lock(gate_.mutex);
        ++gate_.workersWaiting;
        gate_.changed.notify_all();
        if (!gate_.changed.wait_for(lock, kLongestWait, [this] { return gate_.open; })) {
            gate_.timedOut = true;
            gate_.open = true;
        }
        --gate_.workersWaiting;
        identity(first, second, count);
    }
    std::string whyNotTransformed(double, double) override { return "not asked of a worker"; }

private:
    Gate& gate_;
};

// The reading thread's own: once the workers are made, each batch it makes
// ready while a worker waits at the gate counts, and the gate opens after
// kHelpsBeforeOpening of them.
class OwnTransformation final : public crs::Transformation {
public:
    OwnTransformation(Gate& gate, bool failSecond) : gate_(gate), failSecond_(failSecond) {}
    void toWgs84(double* first, double* second, std::size_t count) override {
        identity(first, second, count);
        std::unique_lock<std::mutex> lock(gate_.mutex);
        if (!gate_.workersMade || gate_.open) return;
        if (!gate_.changed.wait_for(lock, kLongestWait, [this] { return gate_.workersWaiting > 0; })) {
            gate_.timedOut = gate_.open = true;
            gate_.changed.notify_all();
            return;
        }
        ++gate_.helps;
        if (gate_.helps == 2 && failSecond_ && count > 100) first[100] = second[100] = HUGE_VAL;
        if (gate_.helps == kHelpsBeforeOpening) {
            gate_.open = true;
            gate_.changed.notify_all();
        }
    }
    std::string whyNotTransformed(double, double) override { return "no place in WGS 84"; }

private:
    Gate& gate_;
    bool failSecond_;
};

class GatedSystem final : public crs::ReferenceSystem {
public:
    explicit GatedSystem(bool failSecond) : own_(gate_, failSecond) {}
    const std::string& definition() const override { return name_; }
    const std::string& name() const override { return name_; }
    crs::SystemKind kind() const override { return crs::SystemKind::Geographic; }
    const crs::AreaOfUse& areaOfUse() const override { return area_; }
    crs::Transformation& transformation() override { return own_; }
    std::unique_ptr<crs::Transformation> newTransformation() override {
        const std::lock_guard<std::mutex> lock(gate_.mutex);
        gate_.workersMade = true;
        return std::make_unique<WorkerTransformation>(gate_);
    }
    std::unique_ptr<crs::Transformation> newTransformationAsMade() override { return newTransformation(); }
    bool isDocumentSystem() const override { return false; }
    bool firstAxisIsNorth() const override { return true; }
    Gate gate_;

private:
    std::string name_ = "gated degrees";
    crs::AreaOfUse area_;
    OwnTransformation own_;
};

struct Observer final : run::ConversionObserver {
    void started(source::SourceReader&) override {}
    void converted(std::int32_t count, const numbers::SourceRecord&, std::uint64_t) override { last = count; }
    void notTransformed(const numbers::SourceRecord& record, const std::string& reason) override {
        failedId = record.id;
        why = reason;
    }
    std::int32_t last = 0;
    std::optional<std::int32_t> failedId;
    std::string why;
};

// Random points in degrees, six decimals each, numbered from 1.
std::string degreesList(int count) {
    std::mt19937 random(20270102);
    std::uniform_int_distribution<long> lat(-89'999'999, 89'999'999), lon(-179'999'999, 179'999'999);
    std::string text;
    char line[64];
    for (int i = 1; i <= count; ++i) {
        const long a = lat(random), b = lon(random);
        std::snprintf(line, sizeof line, "%d %s%ld.%06ld %s%ld.%06ld\n", i, a < 0 ? "-" : "", std::labs(a) / 1'000'000,
                      std::labs(a) % 1'000'000, b < 0 ? "-" : "", std::labs(b) / 1'000'000, std::labs(b) % 1'000'000);
        text += line;
    }
    return text;
}

struct Converted {
    std::string document;
    std::optional<errors::RunError> failure;
};

Converted convert(const std::string& list, crs::ReferenceSystem* system, Observer& observer) {
    output_support::SinkLog log;
    Converted result;
    {
        documents::TextOutput out;
        out.createOn(std::make_unique<output_support::RecordingSink>(log, false));
        source::SourceReader reader;
        testing_support::openText(reader, list);
        run::ListRules rules;
        rules.system = system;
        const documents::PlacemarkDocument document;
        try {
            run::convertList(reader, rules, out, document, observer);
            out.close();
        } catch (const errors::RunError& error) {
            result.failure = error;
        }
    }
    result.document = log.all();
    return result;
}

class WorkersHeldAtTheGate : public ::testing::Test {
protected:
    void SetUp() override {
        if (os::processorsAvailable() < 2)
            GTEST_SKIP() << "one processor only: no worker thread is started, so no batch is made ready out of turn";
    }
};

TEST_F(WorkersHeldAtTheGate, BatchesMadeReadyOutOfTurnAreWrittenInListOrder) {
    const std::string list = degreesList(kRecords);
    Observer asDegrees;
    const Converted expected = convert(list, nullptr, asDegrees);
    ASSERT_FALSE(expected.failure);

    GatedSystem system(false);
    Observer observer;
    const Converted converted = convert(list, &system, observer);
    EXPECT_FALSE(system.gate_.timedOut);
    EXPECT_EQ(system.gate_.helps, kHelpsBeforeOpening);
    ASSERT_FALSE(converted.failure);
    EXPECT_EQ(observer.last, kRecords);
    EXPECT_TRUE(converted.document == expected.document) << "the documents differ";
}

TEST_F(WorkersHeldAtTheGate, APointThatFailsInABatchMadeOutOfTurnStopsTheRunAtItsOwnRecord) {
    const std::string list = degreesList(kRecords);
    GatedSystem system(true);
    Observer observer;
    const Converted converted = convert(list, &system, observer);
    EXPECT_FALSE(system.gate_.timedOut);
    ASSERT_TRUE(converted.failure);
    EXPECT_EQ(converted.failure->code, errors::kNotTransformed);
    ASSERT_TRUE(observer.failedId);
    EXPECT_EQ(observer.why, "no place in WGS 84");
    // Every record before it written, in order, and nothing after it: the
    // document is the degrees document of those records, whole blocks only.
    const std::int32_t failed = *observer.failedId;
    EXPECT_GT(failed, 1);
    EXPECT_EQ(observer.last, failed - 1);
    std::string before;
    for (std::size_t at = 0, line = 1; line < std::size_t(failed); ++line) {
        const std::size_t end = list.find('\n', at) + 1;
        before += list.substr(at, end - at);
        at = end;
    }
    Observer asDegrees;
    const std::string head = convert("", nullptr, asDegrees).document;
    const std::string tail = head.substr(head.find("</Document>"));
    std::string expected = convert(before, nullptr, asDegrees).document;
    expected.resize(expected.size() - tail.size());
    expected.resize(expected.size() / documents::TextOutput::kBlock * documents::TextOutput::kBlock);
    EXPECT_TRUE(converted.document == expected) << converted.document.size() << " bytes against " << expected.size();
}

}  // namespace

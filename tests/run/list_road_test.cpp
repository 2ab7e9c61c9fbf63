// The road of one list: what each way of writing leaves after a failure in
// the list, where the failure is placed, and what the mode's names lead to.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "documents/document_writer.h"
#include "run/list_road.h"
#include "support/caught_error.h"
#include "support/recording_sink.h"

namespace {

using errors::FailSite;
using Writing = run::RunSettings::Writing;

class NoObserver final : public run::ConversionObserver {
public:
    void started(source::SourceReader&) override {}
    void converted(std::int32_t, const numbers::SourceRecord&, std::uint64_t) override {}
};

// The mode's names, fixed beforehand; the place of a failure kept.
class FixedChoices final : public run::ModeChoices {
public:
    FixedChoices(run::ListSource list, run::DocumentDestination document)
        : list_(std::move(list)), document_(std::move(document)) {}
    // Hands the source over by moving it out, as documentDestination() does with the document, so
    // one object serves a single run and the tests build a new one for each.
    run::ListSource listSource() override { return std::move(list_); }
    run::DocumentDestination documentDestination() override { return std::move(document_); }
    run::ListRules listRules() override { return {}; }
    void failedInList(const source::TokenPlace& place) override { place_ = place; }
    std::optional<source::TokenPlace> place_;

private:
    run::ListSource list_;
    run::DocumentDestination document_;
};

const documents::PlacemarkDocument kPoints;
const documents::LineStringDocument kLine;
const run::Program kDots{"dotsmith", kPoints, U"", run::Program::Draws::PointPerRecord, false};
const run::Program kTrace{"tracesmith", kLine, U"", run::Program::Draws::LineThroughRecords, true};

std::string goodRecords(int count) {
    std::string list;
    for (int i = 1; i <= count; ++i) list += std::to_string(i) + " 42.5 23.25\n";
    return list;
}

class ListRoad : public ::testing::Test {
protected:
    void SetUp() override { std::ofstream(list_, std::ios::binary) << goodRecords(40) << "41 42.5 x\n"; }

    errors::RunError failingRun(Writing writing, FixedChoices& choices) {
        run::RunSettings settings;
        settings.writing = writing;
        NoObserver observer;
        return testing_support::caughtRunError([&] { run::convertOneList(kDots, settings, choices, observer); });
    }

    // Stands before the two names, which are made from it: members are initialised in the order of
    // their declaration.
    const output_support::TempDir dir_;
    const std::string list_ = dir_.file("list.txt");
    const std::string document_ = dir_.file("list.kml");
};

TEST_F(ListRoad, AFailureInTheListIsPlacedAndLeavesTheDocumentAsItsWritingPromises) {
    for (const Writing writing : {Writing::Staged, Writing::Straight}) {
        // Written again for each way of writing, so that both start from the same earlier document
        // and neither sees what the other left.
        std::ofstream(document_, std::ios::binary) << "the document before";
        FixedChoices choices(run::ListSource::file(list_), run::DocumentDestination::file(document_));
        const errors::RunError error = failingRun(writing, choices);
        EXPECT_EQ(error.code, 106);
        ASSERT_TRUE(choices.place_);
        EXPECT_EQ(choices.place_->line, 41u);
        EXPECT_EQ(choices.place_->column, 9u);
        const std::string left = output_support::readAll(document_);
        if (writing == Writing::Staged) {
            // Complete or absent: the document before stays as it was.
            EXPECT_EQ(left, "the document before");
        } else {
            // The whole blocks formed before the failure, never a partial one.
            EXPECT_GT(left.size(), 0u);
            EXPECT_EQ(left.size() % documents::TextOutput::kBlock, 0u);
            // A backward search from position 0 can match only at the very start, so this asks
            // whether the document begins with the XML declaration, in place of the earlier text.
            EXPECT_EQ(left.rfind("<?xml", 0), 0u);
        }
    }
}

TEST_F(ListRoad, FailuresBeforeTheRecordsHaveNoPlaceInTheList) {
    struct Case {
        const char* what;
        run::ListSource (*list)(const std::string& listName);
        run::DocumentDestination (*document)(const std::string& listName);
        int code;
        FailSite site;
    };
    const Case cases[] = {
        {"a list named nowhere", [](const std::string&) { return run::ListSource::nowhere("/dev/fd/9"); },
         [](const std::string&) { return run::DocumentDestination::standardOutput(); }, 2, FailSite::SourceOpen},
        {"a document named nowhere", [](const std::string& list) { return run::ListSource::file(list); },
         [](const std::string&) { return run::DocumentDestination::nowhere({}); }, 2, FailSite::ResultCreate},
        {"the list as its own document", [](const std::string& list) { return run::ListSource::file(list); },
         [](const std::string& list) { return run::DocumentDestination::file(list); }, 5, FailSite::ResultIsSource},
    };
    for (const Case& c : cases) {
        FixedChoices choices(c.list(list_), c.document(list_));
        const errors::RunError error = failingRun(Writing::Staged, choices);
        EXPECT_EQ(error.code, c.code) << c.what;
        // The first two cases both give code 2, so only the site tells a list that cannot be
        // opened from a document that cannot be created.
        EXPECT_EQ(error.site, c.site) << c.what;
        EXPECT_FALSE(choices.place_) << c.what;
    }
    // The third case named the list as its own document; had that been created before the refusal,
    // the list would now be empty.
    EXPECT_EQ(output_support::readAll(list_), goodRecords(40) + "41 42.5 x\n");
}

TEST_F(ListRoad, AFormatIsWrittenInTheProgramsShape) {
    // Replaces the list from SetUp(), whose last line would fail, with two good records; they are
    // the 2 that convertOneList() returns below.
    std::ofstream(list_, std::ios::binary) << goodRecords(2);
    for (const run::Program* program : {&kDots, &kTrace}) {
        run::RunSettings settings;
        // The document is still named list.kml, so the format comes from this setting and not from
        // the name.
        settings.format = documents::DocumentFormat::Gpx;
        settings.writing = Writing::Staged;
        FixedChoices choices(run::ListSource::file(list_), run::DocumentDestination::file(document_));
        NoObserver observer;
        EXPECT_EQ(run::convertOneList(*program, settings, choices, observer), 2);
        const std::string gpx = output_support::readAll(document_);
        // kTrace must give track points and no waypoints, kDots the reverse. The second pass
        // writes over the first one's file, so a waypoint left from it would show too.
        const bool track = program == &kTrace;
        EXPECT_EQ(gpx.find("<trkpt") != std::string::npos, track) << program->name;
        EXPECT_EQ(gpx.find("<wpt") != std::string::npos, !track) << program->name;
    }
}

}  // namespace

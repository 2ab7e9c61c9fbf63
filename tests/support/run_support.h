#pragma once
// A conversion run driven through the scripted console device, on a clock
// that only the test moves, in a fresh temporary directory that is the
// working directory for the test, so that short names keep the usual screen
// layout.

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "console/console.h"
#include "console/utf8.h"
#include "dialogue/conversion_run.h"
#include "documents/document_writer.h"
#include "run/program.h"
#include "support/recording_sink.h"
#include "support/scripted_device.h"
#include "support/expected_documents.h"
#include "support/screen_rows.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"

namespace run_support {

inline constexpr std::u32string_view kTitle = U"/opt/survey/bin/dotsmith";
inline constexpr std::u32string_view kPointsLabel = U"Брой точки: ";
inline constexpr std::u32string_view kVerticesLabel = U"Брой върхове: ";

// Points one of the process's standard streams at a file for a while.
class Redirect {
public:
    Redirect(int fd, const std::string& path, int flags) : fd_(fd), saved_(dup(fd)) {
        const int file = open(path.c_str(), flags, 0644);
        EXPECT_GE(file, 0) << path;
        dup2(file, fd_);
        close(file);
    }
    ~Redirect() {
        dup2(saved_, fd_);
        close(saved_);
    }

private:
    int fd_;
    int saved_;
};

class RunTest : public ::testing::Test {
protected:
    void SetUp() override {
        char here[PATH_MAX];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        previous_ = here;
        ASSERT_EQ(chdir(dir_.file("").c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(chdir(previous_.c_str()), 0); }

    static void writeFile(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static std::string readFile(const std::string& name) { return output_support::readAll(name); }
    static bool exists(const std::string& name) { return access(name.c_str(), F_OK) == 0; }

    int run(const run::Program& program, dialogue::ConsoleStreams streams = {}) {
        testing::internal::CaptureStderr();
        const int code = dialogue::runConversion(console_, program, streams);
        errors_ = testing::internal::GetCapturedStderr();
        return code;
    }
    int runPoints(dialogue::ConsoleStreams streams = {}) { return run(points_, streams); }

    // A row of the console's screen as UTF-8, trailing blanks removed.
    std::string row(int row) const { return rowOf(console_, row); }
    static std::string rowOf(const console::Console& console, int row) {
        return console::encodeUtf8(testing_support::trimmedRow(console.screen(), row));
    }
    char32_t cell(int column, int row) const { return console_.screen().cell(column, row); }
    static std::string utf8(std::u32string_view text) { return console::encodeUtf8(text); }

    testing_support::TempDir dir_;
    std::string previous_;
    testing_support::TestClock clock_;
    console_test::ScriptedDevice device_;
    console::Console console_{device_, std::u32string(kTitle), clock_};
    std::string errors_;  // what the run wrote to standard error
    const documents::PlacemarkDocument pointsDocument_{};
    const documents::LineStringDocument lineDocument_{};
    // The two programs as the dialogue takes them.
    const run::Program points_{"dotsmith", pointsDocument_, kPointsLabel, run::Program::Draws::PointPerRecord, false};
    const run::Program line_{"tracesmith", lineDocument_, kVerticesLabel, run::Program::Draws::LineThroughRecords, true};
};

// The two points 7 (42.5, 23.25) and 8 (42.75, 23.5), and their documents.
inline const std::vector<testing_support::PointTexts> kTwoPoints = {{"7", "23.250000", "42.500000"},
                                                                    {"8", "23.500000", "42.750000"}};
inline const std::string kPlacemarks = testing_support::placemarkDocument(kTwoPoints);
inline const std::string kLineString = testing_support::lineStringDocument(kTwoPoints);

}  // namespace run_support

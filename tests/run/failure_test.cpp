// How a run ends early: the error report and its code, a result that names
// the source, an empty list, and a break or a closed window at each wait.

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/run_support.h"

namespace {

using run_support::kPointsLabel;
using run_support::kTitle;
using run_support::kVerticesLabel;
using run_support::Redirect;
using run_support::RunTest;

const std::string kResultPrompt = "  Записва KML Script във файл (*.kml) ? : ";

const testing_support::PointTexts kPoint7{"7", "23.250000", "42.500000"};

TEST_F(RunTest, AMissingSourceEndsWith2BeforeTheSecondPrompt) {
    device_.type(U"nothere.txt\rout.kml\r1 ");
    EXPECT_EQ(runPoints(), 2);
    EXPECT_EQ(device_.reports(), std::vector<std::u32string>{U"Runtime error 2 at 0001:0001."});
    EXPECT_EQ(errors_, "Runtime error 2 at 0001:0001.\n");
    // The report stood over the screen as it was: no second prompt.
    EXPECT_EQ(device_.drawnRow(3), U"  Приема (id lat lon) от файл (*.txt) ? : nothere.txt");
    EXPECT_EQ(device_.drawnRow(4), U"");
    EXPECT_EQ(row(4), "");
    EXPECT_FALSE(exists("out.kml"));
    EXPECT_EQ(device_.closes(), 1);
}

TEST_F(RunTest, AMalformedNumberEndsWith106AndLeavesOnlyTheBlocksWrittenOut) {
    writeFile("list.txt", "7 42.5 23.25\n8 4x2.5 23.25\n9 1 1\n");
    device_.type(U"list.txt\rout.kml\r1 ");
    EXPECT_EQ(runPoints(), 106);
    EXPECT_EQ(device_.reports(), std::vector<std::u32string>{U"Runtime error 106 at 0001:0011."});
    EXPECT_EQ(errors_, "Runtime error 106 at 0001:0011.\n");
    EXPECT_EQ(row(14), "                Брой точки: 1");
    // Head and first record have filled one block; the rest never went out.
    EXPECT_EQ(readFile("out.kml"), testing_support::placemarkDocument({kPoint7}, false).substr(0, 128));
    EXPECT_EQ(device_.closes(), 1);
}

TEST_F(RunTest, AResultThatCannotBeCreatedEndsWithItsNumber) {
    writeFile("list.txt", "7 42.5 23.25\n");
    device_.type(U"list.txt\rno/such/dir/out.kml\r1 ");
    EXPECT_EQ(runPoints(), 3);
    EXPECT_EQ(errors_, "Runtime error 3 at 0002:0001.\n");
    EXPECT_EQ(device_.drawnRow(6), U"") << "the forms were not shown";
}

// An empty list, or one of blank lines only, gives a document without a
// record, and the count shows 0.
TEST_F(RunTest, AnEmptyListGivesNoRecordAndCountZero) {
    for (const std::string list : {"", "\r\n  \n\t\n"}) {
        writeFile("list.txt", list);
        console_test::ScriptedDevice device;
        console::Console console(device, std::u32string(kTitle), clock_);
        device.type(U"list.txt\rout.kml\r1 ");
        EXPECT_EQ(run::runConversion(console, points_, kPointsLabel), 0);
        EXPECT_EQ(readFile("out.kml"), testing_support::placemarkDocument({}));
        std::u32string count(console.screen().rowText(14));
        EXPECT_EQ(utf8(count.substr(0, 29)), "                Брой точки: 0");
        EXPECT_EQ(count[29], U' ');

        console_test::ScriptedDevice lineDevice;
        console::Console lineConsole(lineDevice, std::u32string(kTitle), clock_);
        lineDevice.type(U"list.txt\rline.kml\r3 ");
        EXPECT_EQ(run::runConversion(lineConsole, line_, kVerticesLabel), 0);
        EXPECT_EQ(readFile("line.kml"), testing_support::lineStringDocument({}));
    }
}

struct SameFileCase {
    const char* what;
    std::u32string sourceName;  // empty: standard input, redirected from list.txt
    std::u32string resultName;  // empty: standard output, redirected to list.txt
};

// Creating such a result would empty the list before it is read: the run
// refuses it, whatever the names, and the list stays as it was.
TEST_F(RunTest, AResultThatIsTheSourceIsRefusedWith5) {
    const std::string list = "7 42.5 23.25\n8 42.75 23.5\n";
    writeFile("list.txt", list);
    ASSERT_EQ(mkdir("sub", 0755), 0);
    ASSERT_EQ(symlink("list.txt", "symbolic.kml"), 0);
    ASSERT_EQ(link("list.txt", "hard.kml"), 0);
    const std::u32string absolute = console::decodeUtf8(dir_.file("list.txt"));
    const std::vector<SameFileCase> cases = {
        {"the same name", U"list.txt", U"list.txt"},
        {"another spelling", U"list.txt", U"sub/../list.txt"},
        {"the absolute path", U"./list.txt", absolute},
        {"a symbolic link", U"list.txt", U"symbolic.kml"},
        {"a hard link", U"hard.kml", U"list.txt"},
        {"standard input redirected from it", U"", U"list.txt"},
        {"standard output redirected to it", U"list.txt", U""},
    };
    for (const SameFileCase& c : cases) {
        console_test::ScriptedDevice device;
        console::Console console(device, std::u32string(kTitle), clock_);
        device.type(c.sourceName + U"\r" + c.resultName + U"\r1 ");
        int code;
        testing::internal::CaptureStderr();
        {
            Redirect in(STDIN_FILENO, "list.txt", O_RDONLY);
            Redirect out(STDOUT_FILENO, "list.txt", O_WRONLY | O_APPEND);
            code = run::runConversion(console, points_, kPointsLabel);
        }
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 5) << c.what;
        EXPECT_EQ(errors, "Runtime error 5 at 0002:0004.\n") << c.what;
        EXPECT_EQ(readFile("list.txt"), list) << c.what;
        EXPECT_EQ(utf8(console.screen().rowText(4)).substr(0, kResultPrompt.size()), kResultPrompt) << c.what;
        EXPECT_EQ(device.drawnRow(6), U"") << c.what << ": the forms were not shown";
    }
    // A different file beside it is fine, and so is the null device for both.
    device_.type(U"list.txt\rother.kml\r1 ");
    EXPECT_EQ(runPoints(), 0);
    EXPECT_EQ(readFile("list.txt"), list);
    console_test::ScriptedDevice device;
    console::Console console(device, std::u32string(kTitle), clock_);
    device.type(U"/dev/null\r/dev/null\r1 ");
    EXPECT_EQ(run::runConversion(console, points_, kPointsLabel), 0);
}

enum class Stop { Break, CtrlC, Closed };

struct StopCase {
    const char* wait;
    std::u32string keysBefore;
    int cursorRow;  // the row of the cursor at that wait
    Stop stop;
    const char* resultAfter;  // nullptr: no result file
};

// A break leaves the window inactive until the user closes it with a key; a
// closed window ends at once. Either way the files get nothing more.
TEST_F(RunTest, ABreakOrAClosedWindowAtEachWaitEndsWith255) {
    const std::string list = "7 42.5 23.25\n";
    const std::string complete = testing_support::placemarkDocument({kPoint7});
    const std::vector<StopCase> cases = {
        {"source name", U"list", 3, Stop::Break, nullptr},
        {"result name", U"list.txt\rou", 4, Stop::Break, nullptr},
        {"form key", U"list.txt\rout.kml\r", 12, Stop::Break, ""},
        {"form key asked again", U"list.txt\rout.kml\rq", 12, Stop::Break, ""},
        {"form key, Ctrl+C typed", U"list.txt\rout.kml\r", 12, Stop::CtrlC, ""},
        {"last key", U"list.txt\rout.kml\r1", 16, Stop::Break, complete.c_str()},
        {"source name, window closed", U"", 3, Stop::Closed, nullptr},
        {"form key, window closed", U"list.txt\rout.kml\r", 12, Stop::Closed, ""},
        {"last key, window closed", U"list.txt\rout.kml\r1", 16, Stop::Closed, complete.c_str()},
    };
    for (const StopCase& c : cases) {
        unlink("out.kml");
        writeFile("list.txt", list);
        console_test::ScriptedDevice device;
        console::Console console(device, std::u32string(kTitle), clock_);
        device.type(c.keysBefore);
        bool stopped = false;
        device.onDraw = [&](console_test::ScriptedDevice& d, const console::Screen& screen) {
            if (stopped || d.pending() != 0 || screen.row() != c.cursorRow) return;
            stopped = true;
            switch (c.stop) {
            case Stop::Break: d.pushBreak(); break;
            case Stop::CtrlC: d.type(U"\x03"); break;
            case Stop::Closed: d.pushClosed(); break;
            }
            if (c.stop != Stop::Closed) d.type(U"x");  // closes the inactive window
        };
        testing::internal::CaptureStderr();
        EXPECT_EQ(run::runConversion(console, points_, kPointsLabel), 255) << c.wait;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.wait;
        EXPECT_TRUE(stopped) << c.wait;
        EXPECT_TRUE(device.reports().empty()) << c.wait;
        EXPECT_EQ(device.closes(), 1) << c.wait;
        EXPECT_FALSE(device.ranDry()) << c.wait;
        if (c.stop == Stop::Closed) {
            EXPECT_EQ(device.titles(), std::vector<std::u32string>{std::u32string(kTitle)}) << c.wait;
        } else {
            EXPECT_EQ(device.titles(), (std::vector<std::u32string>{std::u32string(kTitle),
                                                                   U"(Inactive " + std::u32string(kTitle) + U")"}))
                << c.wait;
            EXPECT_EQ(device.pending(), 0u) << c.wait << ": the closing key was taken";
        }
        if (c.resultAfter == nullptr)
            EXPECT_FALSE(exists("out.kml")) << c.wait;
        else
            EXPECT_EQ(readFile("out.kml"), c.resultAfter) << c.wait;
        EXPECT_EQ(readFile("list.txt"), list) << c.wait;
    }
}

}  // namespace

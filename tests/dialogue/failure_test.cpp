// How a run ends early: the error report and its code, a result that names
// the source, an empty list, and a break or a closed window at each wait.

#include <fcntl.h>
#include <functional>
#include <optional>
#include <string>
#include <poll.h>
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

// The programs put the place of a failure in the list in front of the line
// on standard error; standard input, read or typed into the window, is named
// in words. The report box is the same either way.
TEST_F(RunTest, TheLineOnStandardErrorNamesThePlaceInTheList) {
    writeFile("list.txt", "7 42.5 23.25\n8 4x2.5 23.25\n");
    writeFile("cut.txt", "7 42.5\n");
    const struct {
        std::u32string keys;
        dialogue::ConsoleStreams streams;
        std::string line;
    } cases[] = {
        {U"list.txt\rout.kml\r1 ", {}, "list.txt:2:3: Runtime error 106 at 0001:0011.\n"},
        {U"cut.txt\rout.kml\r1 ", {}, "cut.txt:1:1: Runtime error 106 at 0001:0014.\n"},
        {U"\rout.kml\r1" U"7 4x\r ", {true, false}, "(standard input):1:3: Runtime error 106 at 0001:0011.\n"},
        // Nothing is placed when the failure is not in the list's contents.
        {U"list.txt\rno/such/dir/out.kml\r1 ", {}, "Runtime error 3 at 0002:0001.\n"},
    };
    for (const auto& c : cases) {
        console_test::ScriptedDevice device;
        console::Console console(device, std::u32string(kTitle), clock_);
        device.type(c.keys);
        testing::internal::CaptureStderr();
        dialogue::runConversion(console, points_, c.streams, true);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        ASSERT_EQ(device.reports().size(), 1u) << c.line;
        EXPECT_EQ(console::encodeUtf8(device.reports()[0]) + "\n", c.line.substr(c.line.find("Runtime")));
    }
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
        EXPECT_EQ(dialogue::runConversion(console, points_), 0);
        EXPECT_EQ(readFile("out.kml"), testing_support::placemarkDocument({}));
        std::u32string count(console.screen().rowText(14));
        EXPECT_EQ(utf8(count.substr(0, 29)), "                Брой точки: 0");
        EXPECT_EQ(count[29], U' ');

        console_test::ScriptedDevice lineDevice;
        console::Console lineConsole(lineDevice, std::u32string(kTitle), clock_);
        lineDevice.type(U"list.txt\rline.kml\r3 ");
        EXPECT_EQ(dialogue::runConversion(lineConsole, line_), 0);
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
            code = dialogue::runConversion(console, points_);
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
    EXPECT_EQ(dialogue::runConversion(console, points_), 0);
}

struct CutNameCase {
    const char* name;
    std::u32string keys;
    const char* report;
};

// A name that lost characters past the 126 a line keeps is another name, of
// a file that may well exist: the run stops with 36, a name too long, before
// it opens anything, and the file its first 126 characters name is left as
// it was.
TEST_F(RunTest, ANameCutAtTheLineLimitIsNeverOpened) {
    const std::string list = "7 42.5 23.25\n";
    const std::string source = std::string(122, 's') + ".txt";
    const std::string result = std::string(122, 'r') + ".kml";
    writeFile(source, list);
    writeFile(result, "keep me\r\n");
    const std::u32string typedSource = console::decodeUtf8(source);
    const std::u32string typedResult = console::decodeUtf8(result);
    const std::vector<CutNameCase> cases = {
        {"list", typedSource + U".old\rout.kml\r1 ", "Runtime error 36 at 0001:0001."},
        {"document", typedSource + U"\r" + typedResult + U".old\r1 ", "Runtime error 36 at 0002:0001."},
    };
    for (const CutNameCase& c : cases) {
        console_test::ScriptedDevice device;
        console::Console console(device, std::u32string(kTitle));
        device.type(c.keys);
        testing::internal::CaptureStderr();
        EXPECT_EQ(dialogue::runConversion(console, points_), 36) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(c.report) + "\n") << c.name;
        EXPECT_EQ(device.reports(), std::vector<std::u32string>{console::decodeUtf8(c.report)}) << c.name;
        EXPECT_GE(device.bells(), 1) << c.name;
        EXPECT_EQ(readFile(source), list) << c.name;
        EXPECT_EQ(readFile(result), "keep me\r\n") << c.name;
        EXPECT_FALSE(exists("out.kml")) << c.name;
    }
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
        EXPECT_EQ(dialogue::runConversion(console, points_), 255) << c.wait;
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

// Puts standard input or output on one end of a new pipe for a while; the
// test holds the other end, and neither writes nor reads it meanwhile.
class PipeOn {
public:
    explicit PipeOn(int fd) : fd_(fd), saved_(dup(fd)) {
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        const int theirs = fd == STDIN_FILENO ? 0 : 1;
        dup2(ends[theirs], fd);
        ::close(ends[theirs]);
        other_ = ends[1 - theirs];
    }
    ~PipeOn() {
        restore();
        ::close(other_);
    }
    void restore() {
        if (saved_ < 0) return;
        dup2(saved_, fd_);
        ::close(saved_);
        saved_ = -1;
    }
    // Whether the pipe holds all it can, so a writer must wait.
    bool full() const {
        pollfd writable{fd_, POLLOUT, 0};
        return fd_ == STDOUT_FILENO && poll(&writable, 1, 0) == 0;
    }
    std::string readAll() const {
        fcntl(other_, F_SETFL, O_NONBLOCK);
        std::string bytes;
        char piece[65536];
        for (ssize_t n; (n = ::read(other_, piece, sizeof piece)) > 0;) bytes.append(piece, std::size_t(n));
        return bytes;
    }

private:
    int fd_;
    int saved_;
    int other_ = -1;
};

enum class Held { None, InputFromSilentWriter, OutputToStalledReader };

struct WaitCase {
    const char* place;
    std::u32string keys;  // typed before the run waits there
    Held held;
    bool listWait;  // waits for the list, with the count shown; else for a reader of the document
};

// The list or the document keeps the run waiting; the console goes on
// meanwhile, so the count shows, and a break or a closed window ends the run
// there with 255, the document holding the whole blocks made before the
// stop and nothing else.
TEST_F(RunTest, AStopWhileAListOrDocumentKeepsTheRunWaitingEndsWith255) {
    constexpr int kRecords = 3000;  // far more document than a pipe holds
    std::string bigList;
    for (int i = 0; i < kRecords; ++i) bigList += "7 42.5 23.25\n";
    const std::string whole =
        testing_support::placemarkDocument(std::vector<testing_support::PointTexts>(kRecords, kPoint7));
    writeFile("list.txt", bigList);
    ASSERT_EQ(mkfifo("list.fifo", 0644), 0);
    ASSERT_EQ(mkfifo("out.fifo", 0644), 0);
    const std::vector<WaitCase> cases = {
        {"a FIFO as the list, nobody writing", U"list.fifo\rout.kml\r1", Held::None, true},
        {"standard input, a pipe whose writer is silent", U"\rout.kml\r1", Held::InputFromSilentWriter, true},
        {"/dev/zero as the list, separators without end", U"/dev/zero\rout.kml\r1", Held::None, true},
        {"a FIFO as the document, nobody reading", U"list.txt\rout.fifo\r", Held::None, false},
        {"standard output, a pipe whose reader has stalled", U"list.txt\r\r1", Held::OutputToStalledReader, true},
    };
    const std::u32string countShown = std::u32string(16, U' ') + std::u32string(kPointsLabel);
    for (const WaitCase& c : cases) {
        for (const Stop stop : {Stop::Break, Stop::Closed}) {
            const std::string what = std::string(c.place) + (stop == Stop::Break ? ", break" : ", closed");
            unlink("out.kml");
            console_test::ScriptedDevice device;
            console::Console console(device, std::u32string(kTitle));
            device.type(c.keys);
            std::optional<PipeOn> pipe;
            if (c.held == Held::InputFromSilentWriter) pipe.emplace(STDIN_FILENO);
            if (c.held == Held::OutputToStalledReader) pipe.emplace(STDOUT_FILENO);
            bool stopped = false;
            device.onDraw = [&](console_test::ScriptedDevice& d, const console::Screen& screen) {
                if (stopped || d.pending() != 0) return;
                const bool waiting = c.listWait ? d.drawnRow(14).starts_with(countShown) : screen.row() == 5;
                if (!waiting || (c.held == Held::OutputToStalledReader && !pipe->full())) return;
                stopped = true;
                if (stop == Stop::Break) {
                    d.pushBreak();
                    d.type(U"x");  // closes the inactive window
                } else {
                    d.pushClosed();
                }
            };
            testing::internal::CaptureStderr();
            const int code = dialogue::runConversion(console, points_);
            const std::string errors = testing::internal::GetCapturedStderr();
            if (pipe) pipe->restore();
            EXPECT_EQ(code, 255) << what;
            EXPECT_EQ(errors, "") << what;
            EXPECT_TRUE(stopped) << what;
            EXPECT_FALSE(device.ranDry()) << what;
            EXPECT_EQ(device.titles().size(), stop == Stop::Break ? 2u : 1u) << what;
            if (c.held == Held::OutputToStalledReader) {
                const std::string written = pipe->readAll();
                EXPECT_GT(written.size(), 0u) << what;
                EXPECT_EQ(written.size() % 128, 0u) << what << ": " << written.size() << " bytes";
                EXPECT_EQ(written, whole.substr(0, written.size())) << what;
            } else if (c.listWait) {
                // The head was made, but no whole block of it.
                EXPECT_EQ(readFile("out.kml"), "") << what;
            }
        }
    }
}

}  // namespace

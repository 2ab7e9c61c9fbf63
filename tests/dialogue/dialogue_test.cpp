// The dialogue of a full run: the screen it leaves, the form question and
// its keys, long names, and keys typed ahead.

#include <string>
#include <vector>

#include "errors/run_error.h"
#include "support/run_support.h"

namespace {

using run_support::kPointsLabel;
using run_support::kTitle;
using run_support::kVerticesLabel;
using run_support::RunTest;
using run_support::kLineString;
using run_support::kPlacemarks;

const std::string kSourcePrompt = "  Приема (id lat lon) от файл (*.txt) ? : ";
const std::string kResultPrompt = "  Записва KML Script във файл (*.kml) ? : ";
const std::string kQuestion = "                   Кой е вашият вариант ?  ( )";
const std::string kFormLine3 = "   - градуси, минути, секунди с дес. ч-ти  (3)";

// The same two points in each of the three forms.
const std::string kDecimalList = "7 42.5 23.25\n8 42.75 23.5\n";
const std::string kMinutesList = "7 42 30 23 15\n8 42 45 23 30\n";
const std::string kSecondsList = "7 42 30 0 23 15 0\n8 42 44 60 23 29 60\n";

TEST_F(RunTest, FullRunLeavesTheDialogueOnScreenAndTheDocumentInTheFile) {
    writeFile("list.txt", kDecimalList);
    device_.type(U"list.txt\rout.kml\r1 ");
    EXPECT_EQ(runPoints(), 0);
    EXPECT_EQ(readFile("out.kml"), kPlacemarks);

    const std::vector<std::string> screen = {
        "",
        "",
        kSourcePrompt + "list.txt",
        kResultPrompt + "out.kml",
        "",
        "  Варианти на записа :",
        "",
        "   - градуси с десетични части от градуса  (1)",
        "   - градуси, минути с десетични части     (2)",
        kFormLine3,
        "",
        "                   Кой е вашият вариант ?  (1)",
        "",
        "                Брой точки: 2",
        "",
        "  Списъка - завършен ...",
    };
    for (int r = 1; r <= console::kRows; ++r)
        EXPECT_EQ(row(r), r <= int(screen.size()) ? screen[std::size_t(r) - 1] : "") << "row " << r;
    EXPECT_EQ(device_.titles(), std::vector<std::u32string>{std::u32string(kTitle)});
    EXPECT_EQ(device_.opens(), 1);
    EXPECT_EQ(device_.closes(), 1);
    EXPECT_TRUE(device_.reports().empty());
    EXPECT_EQ(device_.pending(), 0u);
    EXPECT_FALSE(device_.ranDry());
    EXPECT_EQ(errors_, "");
}

struct FormCase {
    const char* list;
    char32_t key;
};

TEST_F(RunTest, EachFormKeyReadsItsFormAndEachProgramWritesItsDocument) {
    for (const FormCase& form : {FormCase{kDecimalList.c_str(), U'1'}, FormCase{kMinutesList.c_str(), U'2'},
                                 FormCase{kSecondsList.c_str(), U'3'}}) {
        writeFile("list.txt", form.list);
        console_test::ScriptedDevice device;
        console::Console console(device, std::u32string(kTitle), clock_);
        device.type(U"list.txt\rpoints.kml\r" + std::u32string(1, form.key) + U" ");
        EXPECT_EQ(dialogue::runConversion(console, points_), 0);
        EXPECT_EQ(readFile("points.kml"), kPlacemarks) << "key " << char(form.key);

        console_test::ScriptedDevice lineDevice;
        console::Console lineConsole(lineDevice, std::u32string(kTitle), clock_);
        lineDevice.type(U"list.txt\rline.kml\r" + std::u32string(1, form.key) + U" ");
        EXPECT_EQ(dialogue::runConversion(lineConsole, line_), 0);
        EXPECT_EQ(readFile("line.kml"), kLineString) << "key " << char(form.key);
        std::u32string countRow(lineConsole.screen().rowText(14));
        EXPECT_EQ(utf8(countRow.substr(0, 31)), "                Брой върхове: 2");
    }
}

// Any key but 1, 2 or 3 asks again; the echo of each is undone, so the
// question stands as it was when the next key is awaited.
TEST_F(RunTest, OtherKeysAskAgainWithTheQuestionShownAfresh) {
    writeFile("list.txt", kMinutesList);
    device_.type(U"list.txt\rout.kml\r");
    const std::u32string keys = U"\r\b\ax0 2";
    std::size_t next = 0;
    std::vector<std::string> questionRows;
    std::vector<std::string> rowsBelow;
    device_.onDraw = [&](console_test::ScriptedDevice& device, const console::Screen& screen) {
        if (device.pending() != 0 || screen.column() != 45 || screen.row() != 12) return;
        if (next == keys.size()) return;
        questionRows.push_back(utf8(device.drawnRow(12)));
        rowsBelow.push_back(utf8(device.drawnRow(13)));
        device.type(std::u32string(1, keys[next++]));
        if (next == keys.size()) device.type(U" ");
    };
    EXPECT_EQ(runPoints(), 0);
    ASSERT_EQ(questionRows.size(), keys.size()) << "one wait per key";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(questionRows[i], kQuestion) << "before key " << i;
        EXPECT_EQ(rowsBelow[i], "") << "before key " << i;
    }
    EXPECT_EQ(device_.bells(), 1) << "Ctrl+G sounds the bell";
    EXPECT_EQ(row(12), "                   Кой е вашият вариант ?  (2)");
    EXPECT_EQ(readFile("out.kml"), kPlacemarks);
}

TEST_F(RunTest, ABreakStillEndsTheRunAtAFormQuestionAskedAgain) {
    writeFile("list.txt", kDecimalList);
    device_.type(U"list.txt\rout.kml\r9");
    device_.pushBreak();
    EXPECT_EQ(runPoints(), 255);
    EXPECT_EQ(readFile("out.kml"), "");
}

struct LayoutCase {
    std::size_t sourceLength;
    std::size_t resultLength;
    int shift;  // rows by which the later lines move down
};

std::string nameOf(std::size_t length, const std::string& ending) {
    return std::string(length - ending.size(), 'n') + ending;
}

// A name that reaches column 80 wraps its echo, and Enter then starts one
// more row; the key echo and the count keep their fixed cells all the same.
TEST_F(RunTest, LongNamesMoveTheLaterLinesDown) {
    const std::vector<LayoutCase> cases = {
        {37, 7, 0}, {38, 7, 1}, {117, 7, 1}, {118, 7, 2}, {126, 7, 2}, {8, 38, 1}, {38, 118, 3},
    };
    for (const LayoutCase& c : cases) {
        const std::string source = nameOf(c.sourceLength, ".txt");
        const std::string result = nameOf(c.resultLength, ".kml");
        writeFile(source, kDecimalList);
        console_test::ScriptedDevice device;
        console::Console console(device, std::u32string(kTitle), clock_);
        device.type(console::decodeUtf8(source + "\r" + result + "\r1 "));
        EXPECT_EQ(dialogue::runConversion(console, points_), 0);
        EXPECT_EQ(readFile(result), kPlacemarks) << c.sourceLength << "/" << c.resultLength;

        const auto rowOf = [&](int r) { return RunTest::rowOf(console, r); };
        const int sourceRows = c.sourceLength >= 118 ? 3 : c.sourceLength >= 38 ? 2 : 1;
        const int resultRow = 3 + sourceRows;
        const std::string what = std::to_string(c.sourceLength) + "/" + std::to_string(c.resultLength);
        EXPECT_EQ(rowOf(resultRow).substr(0, kResultPrompt.size()), kResultPrompt) << what;
        EXPECT_EQ(rowOf(6 + c.shift), "  Варианти на записа :") << what;
        // The count stands on the question's row when the lines moved by two.
        if (c.shift == 0) {
            EXPECT_EQ(rowOf(12), "                   Кой е вашият вариант ?  (1)") << what;
        } else if (c.shift != 2) {
            EXPECT_EQ(rowOf(12 + c.shift), kQuestion) << what;
        }
        EXPECT_EQ(console.screen().cell(45, 12), U'1') << what;
        EXPECT_EQ(utf8(std::u32string(console.screen().rowText(14)).substr(16, 13)), "Брой точки: 2") << what;
        EXPECT_EQ(rowOf(16), "  Списъка - завършен ...") << what;
    }
}

// Keys typed before they are asked for wait in the type-ahead buffer: the
// whole dialogue typed at once runs through without a single wait.
TEST_F(RunTest, KeysTypedAheadAnswerTheLaterQuestions) {
    writeFile("list.txt", kMinutesList);
    device_.type(U"list.txt\rout.kml\r2!");
    EXPECT_EQ(runPoints(), 0);
    EXPECT_EQ(readFile("out.kml"), kPlacemarks);
    EXPECT_FALSE(device_.ranDry());
    EXPECT_EQ(device_.pending(), 0u);
    EXPECT_EQ(device_.closes(), 1);
}

// Names are the bytes typed: bytes that are no UTF-8 (a Latin-1 "é" here)
// come from the terminal as byte characters and reach the file system as
// those very bytes. A line feed, which Enter typed ahead became while the
// terminal was still in line mode, is Enter.
TEST_F(RunTest, NamesAreTheBytesTypedAndALineFeedIsEnter) {
    writeFile("l\xe9.txt", kDecimalList);
    const std::u32string e9(1, console::byteCharacter(0xe9));
    device_.type(U"l" + e9 + U".txt\nr" + e9 + U"sult.kml\n1 ");
    EXPECT_EQ(runPoints(), 0);
    EXPECT_EQ(readFile("r\xe9sult.kml"), kPlacemarks);
    EXPECT_EQ(row(3), kSourcePrompt + "l\uFFFD.txt") << "shown as a character that is not there";
    EXPECT_EQ(errors_, "");
}

// A key pressed while the list is being converted is taken by the last
// wait, so the window closes without showing the closing line at a wait.
TEST_F(RunTest, AKeyTypedDuringTheConversionEndsTheLastWait) {
    std::string list;
    constexpr int kRecords = 1000;
    for (int i = 1; i <= kRecords; ++i) list += std::to_string(i) + " 42.5 23.25\n";
    writeFile("list.txt", list);
    // Until the key is typed, each look at the clock finds a refresh due, as
    // in a conversion that takes its time: the console looks at input then.
    clock_.step = console::Console::kRefreshInterval;
    device_.type(U"list.txt\rout.kml\r1");
    bool typedDuring = false;
    device_.onDraw = [&](console_test::ScriptedDevice& device, const console::Screen& screen) {
        const std::u32string count(screen.rowText(14));
        if (!typedDuring && count.find(kPointsLabel) != std::u32string::npos && device.drawnRow(16).empty()) {
            device.type(U"z");
            typedDuring = true;
            // The rest takes no time: the last wait comes before a refresh.
            clock_.step = {};
        }
    };
    EXPECT_EQ(runPoints(), 0);
    EXPECT_TRUE(typedDuring) << "the console never looked at input during the conversion";
    EXPECT_FALSE(device_.ranDry());
    EXPECT_EQ(row(14), "                Брой точки: " + std::to_string(kRecords));
    EXPECT_EQ(row(16), "  Списъка - завършен ...");
    EXPECT_EQ(device_.drawnRow(16), U"") << "no wait drew the closing line";
}

}  // namespace

#include "console/console.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "console/utf8.h"
#include "support/case_names.h"
#include "support/scripted_device.h"
#include "support/screen_rows.h"
#include "support/test_clock.h"

namespace {

using console::Console;
using console::ConsoleStop;
using console_test::ScriptedDevice;
using testing_support::TestClock;
using testing_support::trimmedRow;

constexpr char32_t kTitle[] = U"/opt/bin/dotsmith";
constexpr auto kRefreshInterval = Console::kRefreshInterval;
constexpr int kWritesPerClockLook = int(Console::kWritesPerClockLook);


// Letters a..z over and over, so that order and losses show.
std::u32string letters(std::size_t n) {
    std::u32string text;
    for (std::size_t i = 0; i < n; ++i) text.push_back(U'a' + static_cast<char32_t>(i % 26));
    return text;
}

// Lets a refresh fall due and writes until the console has made it (it looks
// at the clock only every so many writes); the refresh is where pending input
// is taken.
void writeUntilRefreshed(Console& con, ScriptedDevice& dev, TestClock& clock) {
    clock.advance(kRefreshInterval);
    const int drawsBefore = dev.draws();
    for (int i = 0; i < kWritesPerClockLook && dev.draws() == drawsBefore; ++i) con.write(U"");
    ASSERT_GT(dev.draws(), drawsBefore);
}

class ConsoleTest : public testing::Test {
protected:
    void writeUntilRefreshed() { ::writeUntilRefreshed(con, dev, clock); }

    TestClock clock;
    ScriptedDevice dev;
    Console con{dev, kTitle, clock};
};

// --- opening and closing -------------------------------------------------

TEST_F(ConsoleTest, WindowOpensWithTheFirstClearScreenAndClosesOnce) {
    con.close();  // nothing open yet
    EXPECT_EQ(dev.closes(), 0);
    EXPECT_EQ(dev.opens(), 0);

    con.clearScreen();
    con.write(U"abc");
    con.clearScreen();
    EXPECT_EQ(dev.opens(), 1);
    ASSERT_EQ(dev.titles().size(), 1u);
    EXPECT_EQ(dev.titles()[0], kTitle);
    EXPECT_EQ(trimmedRow(con.screen(), 1), U"");

    con.close();
    con.close();
    EXPECT_EQ(dev.closes(), 1);
}

TEST_F(ConsoleTest, WritesTextGivenAsUtf8) {
    con.clearScreen();
    con.write(std::string_view("Брой: 12"));
    con.lineBreak();
    con.write(std::string_view("a\xff" "b\xd0"));  // a stray byte, a sequence cut short
    EXPECT_EQ(trimmedRow(con.screen(), 1), U"Брой: 12");
    EXPECT_EQ(trimmedRow(con.screen(), 2), U"a\uFFFDb\uFFFD");
    EXPECT_EQ(con.screen().column(), 5);
}

// Pieces of UTF-8 text: ASCII, control codes, whole sequences of two to four
// bytes, and bytes that are no character or only begin one.
const std::string_view kUtf8Pieces[] = {
    "a", "7", " ", "~", "\x7f", "\r", "\n", "\b", "\a", "\t", std::string_view("\0", 1),
    "Б", "€", "\xf0\x9f\x98\x80", "\x80", "\xbf", "\xc0", "\xc1\x80", "\xf5", "\xff",
    "\xd0", "\xe2\x82", "\xf0\x9f\x98", "\xed\xa0\x80",
};

// The bytes go to the screen in chunks, ASCII ones without the decoder; what
// shows must be what decoding them whole and writing each character shows,
// wherever a chunk ends.
TEST_F(ConsoleTest, Utf8TextShowsAsItsDecodedCharactersOneByOne) {
    std::mt19937 random(1222);
    con.clearScreen();
    console::Screen expected;
    for (int step = 0; step < 3000; ++step) {
        std::string bytes;
        const std::size_t pieces = std::uniform_int_distribution<std::size_t>(0, 90)(random);
        // Some texts are ASCII throughout, as the count's digits are.
        const std::size_t choices = step % 2 == 0 ? 11 : std::size(kUtf8Pieces);
        for (std::size_t i = 0; i < pieces; ++i)
            bytes += kUtf8Pieces[std::uniform_int_distribution<std::size_t>(0, choices - 1)(random)];
        const int column = std::uniform_int_distribution<int>(60, 80)(random);
        const int row = std::uniform_int_distribution<int>(20, 25)(random);

        con.moveCursor(column, row);
        con.write(std::string_view(bytes));
        expected.moveCursor(column, row);
        for (char32_t c : console::decodeUtf8(bytes)) expected.write(c);

        SCOPED_TRACE(testing::Message() << "step " << step);
        ASSERT_EQ(con.screen().column(), expected.column());
        ASSERT_EQ(con.screen().row(), expected.row());
        for (int r = 1; r <= console::kRows; ++r)
            ASSERT_TRUE(con.screen().rowText(r) == expected.rowText(r)) << "row " << r;
    }
}

TEST_F(ConsoleTest, LineBreakGoesToColumnOneOfTheNextRowAndScrollsAtTheBottom) {
    con.clearScreen();
    con.write(U"top");
    con.moveCursor(30, 25);
    con.write(U"bottom");
    con.lineBreak();
    EXPECT_EQ(con.screen().column(), 1);
    EXPECT_EQ(con.screen().row(), 25);
    EXPECT_EQ(trimmedRow(con.screen(), 24), std::u32string(29, U' ') + U"bottom");
    EXPECT_EQ(trimmedRow(con.screen(), 1), U"");
}

// --- readLine ------------------------------------------------------------

struct LineCase {
    const char* name;
    std::u32string prompt;  // written first, from column 1 of `startRow`
    int startRow;
    std::u32string keys;
    std::u32string want;
    int column, row;  // cursor afterwards
    std::vector<std::pair<int, std::u32string>> rows;
    int bells = 0;
    std::size_t left = 0;  // keys not taken
    bool cut = false;      // characters were dropped past the limit
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

const std::u32string kPrompt42 = U"  Приема (id lat lon) от файл (*.txt) ? : ";

const LineCase kLineCases[] = {
    {"plain", U"> ", 1, U"abc\r", U"abc", 1, 2, {{1, U"> abc"}}},
    {"blanks are kept", U"", 1, U"  a b  \r", U"  a b  ", 1, 2, {}},
    {"backspace removes the last", U"", 1, U"abd\bc\r", U"abc", 1, 2, {{1, U"abc"}}},
    {"backspace on nothing does nothing", U"> ", 1, U"\b\bx\r", U"x", 1, 2, {{1, U"> x"}}},
    {"control keys are ignored", U"", 1, U"a\x01\x1b\t\x1a\x07" U"b\r", U"ab", 1, 2, {{1, U"ab"}}},
    // What a terminal in line mode made of Enter typed ahead, and Ctrl+J.
    {"line feed is enter", U"> ", 1, U"ab\ncd\r", U"ab", 1, 2, {{1, U"> ab"}, {2, U""}}, 0, 3, false},
    {"126 kept, the rest neither kept nor echoed but rung", U"", 1,
     letters(130) + U"\r", letters(126), 1, 3,
     {{1, letters(80)}, {2, letters(126).substr(80)}, {3, U""}}, 4, 0, true},
    {"126 exactly is not cut", U"", 1, letters(126) + U"\r", letters(126), 1, 3, {}, 0, 0, false},
    {"room again after a backspace at the limit", U"", 1,
     letters(126) + U"\bYZ\r", letters(125) + U"Y", 1, 3,
     {{2, letters(125).substr(80) + U"Y"}}, 1, 0, true},
    // 38 characters after a 42-character prompt reach column 80: the echo
    // wraps, and a backspace then cannot erase what stands in column 80.
    {"backspace after the echo wrapped", kPrompt42, 1,
     letters(38) + U"\b\r", letters(37), 1, 3,
     {{1, kPrompt42 + letters(38)}, {2, U""}}},
    {"enter on row 25 scrolls", U"", 25, U"ab\r", U"ab", 1, 25, {{24, U"ab"}, {25, U""}}},
    {"non-ASCII characters are kept", U"", 1, U"път/файл.txt\r", U"път/файл.txt", 1, 2, {}},
};

class ReadLine : public testing::TestWithParam<LineCase> {};

TEST_P(ReadLine, FollowsTheRules) {
    const LineCase& c = GetParam();
    TestClock clock;
    ScriptedDevice dev;
    Console con(dev, kTitle, clock);
    con.clearScreen();
    con.moveCursor(1, c.startRow);
    con.write(c.prompt);
    dev.type(c.keys);
    EXPECT_EQ(con.readLine(), c.want);
    EXPECT_EQ(con.screen().column(), c.column);
    EXPECT_EQ(con.screen().row(), c.row);
    for (const auto& [row, text] : c.rows) EXPECT_EQ(trimmedRow(con.screen(), row), text) << "row " << row;
    EXPECT_EQ(dev.pending(), c.left);
    EXPECT_EQ(con.lastLineCut(), c.cut);
    // A wait that finds nothing more draws the screen, bells and all.
    while (dev.pending() > 0) con.readKey();
    EXPECT_THROW(con.readKey(), ConsoleStop);
    EXPECT_EQ(dev.bells(), c.bells);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadLine, testing::ValuesIn(kLineCases),
                         testing_support::CaseNames());

TEST_F(ConsoleTest, CtrlZEndsALineOnlyWhenAsked) {
    con.clearScreen();
    dev.type(U"1 2\x1a" U"3\r");
    EXPECT_EQ(con.readLine(), U"1 23");

    dev.type(U"4 5 6\x1a");
    const console::Console::ListLine ended = con.readListLine();
    EXPECT_EQ(ended.text, U"4 5 6");
    EXPECT_TRUE(ended.endsList);
    EXPECT_EQ(con.screen().column(), 1);
    EXPECT_EQ(con.screen().row(), 3);

    dev.type(U"7\r");
    const console::Console::ListLine line = con.readListLine();
    EXPECT_EQ(line.text, U"7");
    EXPECT_FALSE(line.endsList);
}

// --- readKey -------------------------------------------------------------

TEST_F(ConsoleTest, ReadKeyReturnsEveryCharacterWithoutEcho) {
    con.clearScreen();
    con.moveCursor(45, 12);
    const std::u32string keys(U"1\r\b\x1b\x1a\x07\x00 ж", 9);
    // One key typed at each wait, so that every wait is drawn.
    std::size_t typed = 0;
    dev.onDraw = [&](ScriptedDevice& d, const console::Screen&) {
        if (typed < keys.size()) d.type(keys.substr(typed++, 1));
    };
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(con.readKey(), keys[i]) << "key " << i;
    EXPECT_EQ(con.screen().column(), 45);
    EXPECT_EQ(con.screen().row(), 12);
    EXPECT_EQ(trimmedRow(con.screen(), 12), U"");
    EXPECT_EQ(dev.bells(), 0);
}

TEST_F(ConsoleTest, KeysTypedAfterEnterAnswerTheNextQuestion) {
    con.clearScreen();
    dev.type(U"in.txt\rout.kml\r2");
    EXPECT_EQ(con.readLine(), U"in.txt");
    EXPECT_EQ(con.readLine(), U"out.kml");
    EXPECT_EQ(con.readKey(), U'2');
}

// --- type-ahead ----------------------------------------------------------

TEST_F(ConsoleTest, WhileBusyOnly64CharactersAreKeptForLater) {
    con.clearScreen();
    dev.type(letters(70));
    writeUntilRefreshed();
    EXPECT_EQ(dev.pending(), 0u);  // all taken from the device, 6 dropped
    dev.type(U"\r");
    EXPECT_EQ(con.readLine(), letters(64));
}

TEST_F(ConsoleTest, TypeAheadComesBeforeLaterKeys) {
    con.clearScreen();
    dev.type(U"ab");
    writeUntilRefreshed();
    dev.type(U"c\r");
    EXPECT_EQ(con.readLine(), U"abc");
}

TEST_F(ConsoleTest, APastedNameArrivesWholeDuringAWait) {
    con.clearScreen();
    dev.type(letters(126) + U"\r");
    EXPECT_EQ(con.readLine(), letters(126));
}

// --- break and close -----------------------------------------------------

struct StopCase {
    const char* name;
    std::u32string keysBefore;
    bool pushBreak;  // otherwise pushClosed, or character 3 in keysBefore
    bool pushClosed;
    ConsoleStop::Reason want;
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

const StopCase kStopCases[] = {
    {"break event", U"ab", true, false, ConsoleStop::Reason::Break},
    {"ctrl c typed", U"ab\x03", false, false, ConsoleStop::Reason::Break},
    {"window closed", U"ab", false, true, ConsoleStop::Reason::Closed},
};

class Stop : public testing::TestWithParam<StopCase> {
protected:
    ConsoleStop::Reason stopAt(const std::function<void(Console&)>& wait) {
        const StopCase& c = GetParam();
        TestClock clock;
        ScriptedDevice dev;
        Console con(dev, kTitle, clock);
        con.clearScreen();
        dev.type(c.keysBefore);
        if (c.pushBreak) dev.pushBreak();
        if (c.pushClosed) dev.pushClosed();
        dev.type(U"zz\r");  // never reached
        try {
            wait(con);
        } catch (const ConsoleStop& stop) {
            EXPECT_EQ(dev.pending(), 3u);
            return stop.reason;
        }
        ADD_FAILURE() << "no stop";
        return {};
    }
};

TEST_P(Stop, EndsReadLine) {
    EXPECT_EQ(stopAt([](Console& con) { con.readLine(); }), GetParam().want);
}

TEST_P(Stop, EndsReadKey) {
    EXPECT_EQ(stopAt([](Console& con) {
                  for (int i = 0; i < 3; ++i) con.readKey();
              }),
              GetParam().want);
}

TEST_P(Stop, IsFoundAfterWritesAtTheNextRefresh) {
    EXPECT_EQ(stopAt([](Console& con) {
                  // The clock has not been looked at yet: the first look
                  // finds a refresh due.
                  for (int i = 0; i < kWritesPerClockLook; ++i) con.write(U"count");
              }),
              GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Cases, Stop, testing::ValuesIn(kStopCases),
                         testing_support::CaseNames());

// --- refreshing ----------------------------------------------------------

// The console goes by its clock: while a conversion writes the count, it
// draws as soon as a refresh is due and never sooner, about 30 times a second
// of the clock's time however many writes that second holds.
TEST_F(ConsoleTest, CountsAreDrawnAbout30TimesASecondOfTheClock) {
    con.clearScreen();
    writeUntilRefreshed();
    std::vector<TestClock::TimePoint> drawnAt;
    dev.onDraw = [&](ScriptedDevice&, const console::Screen&) { drawnAt.push_back(clock.time()); };
    // Two writes per count: the clock is looked at every 8 counts, 2 ms apart.
    constexpr auto kPerCount = std::chrono::microseconds(250);
    constexpr auto kBetweenLooks = kPerCount * (kWritesPerClockLook / 2);
    for (int count = 1; count <= 1'000'000; ++count) {
        con.moveCursor(17, 14);
        con.write(U"Брой точки: ");
        con.write(std::string_view(std::to_string(count)));
        clock.advance(kPerCount);
    }
    // 250 s of the clock: one draw every 34 ms, the first look past 33.3 ms.
    ASSERT_GE(drawnAt.size(), 7000u);
    for (std::size_t i = 1; i < drawnAt.size(); ++i) {
        const auto gap = drawnAt[i] - drawnAt[i - 1];
        ASSERT_GE(gap, kRefreshInterval) << "draw " << i;
        ASSERT_LT(gap, kRefreshInterval + kBetweenLooks) << "draw " << i;
    }
    // The model holds the last count; the next wait shows it.
    EXPECT_EQ(trimmedRow(con.screen(), 14), std::u32string(16, U' ') + U"Брой точки: 1000000");
    dev.onDraw = [](ScriptedDevice& d, const console::Screen&) { d.type(U"x"); };
    EXPECT_EQ(con.readKey(), U'x');
    EXPECT_EQ(dev.drawnRow(14), std::u32string(16, U' ') + U"Брой точки: 1000000");
    EXPECT_EQ(dev.drawnCursorColumn(), 17 + 12 + 7);
}

// A break waits for the next refresh: none is made before the clock has
// moved on by the interval, and the first look after that finds the break.
TEST_F(ConsoleTest, ABreakDuringTheConversionStopsAtTheNextRefresh) {
    con.clearScreen();
    writeUntilRefreshed();  // a refresh has just been made
    dev.pushBreak();
    const int drawsBefore = dev.draws();
    const auto convert = [this](int writes) {
        for (int i = 0; i < writes; ++i) {
            con.moveCursor(17, 14);
            con.write(U"12345");
        }
    };
    clock.advance(kRefreshInterval - std::chrono::microseconds(1));
    EXPECT_NO_THROW(convert(100'000));
    EXPECT_EQ(dev.draws(), drawsBefore);
    EXPECT_EQ(dev.pending(), 1u) << "input was looked at before a refresh was due";

    clock.advance(std::chrono::microseconds(1));
    EXPECT_THROW(convert(kWritesPerClockLook), ConsoleStop);
    EXPECT_EQ(dev.draws(), drawsBefore + 1);
    EXPECT_EQ(dev.pending(), 0u);
}

// While the run waits on a list or a document, the console still shows what
// was written, within a refresh, and takes the keys; a break there stops it.
TEST_F(ConsoleTest, TendShowsTheScreenAndTakesTheKeysWhileTheRunWaitsElsewhere) {
    con.clearScreen();
    writeUntilRefreshed();  // a refresh has just been made
    con.moveCursor(17, 14);
    con.write(U"Брой точки: 0");
    clock.advance(kRefreshInterval - std::chrono::microseconds(1));
    con.tend();
    EXPECT_EQ(dev.drawnRow(14), U"") << "drawn before a refresh was due";
    clock.advance(std::chrono::microseconds(1));
    con.tend();
    EXPECT_EQ(dev.drawnRow(14), std::u32string(16, U' ') + U"Брой точки: 0");
    dev.type(U"ab");
    con.tend();
    EXPECT_EQ(dev.pending(), 0u);
    dev.type(U"\r");
    EXPECT_EQ(con.readLine(), U"ab");
    dev.pushBreak();
    EXPECT_THROW(con.tend(), ConsoleStop);
}

TEST_F(ConsoleTest, EachBlockingWaitDrawsTheScreenAndItsBells) {
    con.clearScreen();
    con.write(U"name? \a");
    int drawsSeen = 0;
    dev.onDraw = [&](ScriptedDevice& d, const console::Screen&) {
        ++drawsSeen;
        if (drawsSeen < 3) d.type(drawsSeen == 1 ? U"a" : U"b\r");
    };
    EXPECT_EQ(con.readLine(), U"ab");
    EXPECT_EQ(drawsSeen, 2);  // once before each key typed by hand
    EXPECT_EQ(dev.drawnRow(1), U"name? a");
    EXPECT_EQ(dev.bells(), 1);
}

// --- report and the inactive window ---------------------------------------

TEST_F(ConsoleTest, ReportIsShownOverTheDrawnScreen) {
    con.clearScreen();
    con.write(U"  Приема");
    con.showReport(U"Runtime error 2 at 0001:0001.");
    ASSERT_EQ(dev.reports().size(), 1u);
    EXPECT_EQ(dev.reports()[0], U"Runtime error 2 at 0001:0001.");
    EXPECT_EQ(dev.drawnRow(1), U"  Приема");
}

TEST_F(ConsoleTest, InactiveWindowIgnoresBreakKeysAndEndsAtAnotherKey) {
    con.clearScreen();
    dev.type(U"abc");
    dev.pushBreak();
    EXPECT_THROW(con.readLine(), ConsoleStop);

    dev.type(U"\x03");
    dev.pushBreak();
    dev.type(U"q");
    dev.type(U"left over");
    con.holdInactive();
    ASSERT_EQ(dev.titles().size(), 2u);
    EXPECT_EQ(dev.titles()[1], U"(Inactive /opt/bin/dotsmith)");
    EXPECT_EQ(dev.pending(), 9u);  // everything up to the "q" was taken
    EXPECT_FALSE(dev.ranDry());
}

// Only a key pressed after the break closes the inactive window. A break
// from outside the keys (a signal, Windows's Ctrl+Break) comes before the
// keys still waiting in the device, which were typed before it: they go,
// and so does the break's own key where the system also gives one. After a
// Ctrl+C typed among the keys, those behind it were typed after it.
TEST_F(ConsoleTest, InactiveWindowClosesOnlyAtAKeyPressedAfterTheBreak) {
    struct Case {
        const char* name;
        bool atPrompt;  // else during a conversion
        bool noted;     // the break from outside the keys, else Ctrl+C typed
    };
    const Case cases[] = {
        {"noted during a conversion", false, true},
        {"noted at a prompt", true, true},
        {"typed during a conversion", false, false},
        {"typed at a prompt", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDevice device;
        Console console(device, kTitle, clock);
        console.clearScreen();
        clock.advance(kRefreshInterval);
        device.type(U"xy");  // typed before the break
        if (c.noted) {
            device.noteBreak();
            device.type(U"\x03");  // Ctrl+Break's own key record
        } else {
            device.type(U"\x03");
        }
        device.type(U"q");  // after the break: closes the window
        device.type(U"left");
        if (c.atPrompt)
            EXPECT_THROW(console.readLine(), ConsoleStop);
        else
            EXPECT_THROW(console.tend(), ConsoleStop);
        console.holdInactive();
        EXPECT_EQ(device.pending(), 4u) << "the window was closed by another key than the one after the break";
        EXPECT_FALSE(device.ranDry());
        EXPECT_EQ(device.drops(), c.noted ? 1 : 0);
    }
}

TEST_F(ConsoleTest, InactiveWindowIsNotClosedByKeysTypedBeforeTheBreak) {
    con.clearScreen();
    dev.type(U"abc");
    dev.pushBreak();
    EXPECT_THROW(writeUntilRefreshed(), ConsoleStop);  // "abc" went into type-ahead

    dev.pushClosed();
    con.holdInactive();
    EXPECT_EQ(dev.pending(), 0u);
    EXPECT_FALSE(dev.ranDry());
}

}  // namespace

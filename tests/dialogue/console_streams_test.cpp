// Empty names on the console's own terminal: the list typed into the window
// and the document shown in it.

#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "support/run_support.h"

namespace {

using run_support::Redirect;
using run_support::RunTest;
using run_support::kPlacemarks;

TEST_F(RunTest, AListTypedIntoTheWindowEndsAtCtrlZ) {
    // Ctrl+Z on a line of its own, or right after the last record's text;
    // Backspace edits a line as at the prompts.
    for (const std::u32string& list : {std::u32string(U"7 42.5 23.25\r8 42.75 23.5\r\x1A"),
                                      std::u32string(U"7 42.5 23.25\r8 42.75 23.x\b5\x1A")}) {
        console_test::ScriptedDevice device;
        console::Console console(device, std::u32string(run_support::kTitle), clock_);
        device.type(U"\rout.kml\r1" + list + U" ");
        {
            // Standard input is not read: the console stands for it.
            Redirect in(STDIN_FILENO, "/dev/null", O_RDONLY);
            EXPECT_EQ(dialogue::runConversion(console, points_, {true, false}), 0);
        }
        EXPECT_EQ(readFile("out.kml"), kPlacemarks);
        EXPECT_EQ(utf8(std::u32string(console.screen().rowText(14)).substr(16, 13)), "Брой точки: 2");
        EXPECT_EQ(device.pending(), 0u);
        EXPECT_FALSE(device.ranDry());
    }
}

TEST_F(RunTest, ABreakWhileTheListIsTypedLeavesTheResultEmpty) {
    device_.type(U"\rout.kml\r1" U"7 42.5 23.25\r8 42");
    device_.pushBreak();
    device_.type(U"x");
    EXPECT_EQ(runPoints({true, false}), 255);
    EXPECT_EQ(readFile("out.kml"), "") << "the head was still in its block";
}

TEST_F(RunTest, ADocumentForTheWindowIsShownThroughTheConsole) {
    writeFile("list.txt", "7 42.5 23.25\n8 42.75 23.5\n");
    device_.type(U"list.txt\r\r1 ");
    int code;
    {
        Redirect out(STDOUT_FILENO, "stdout.kml", O_WRONLY | O_CREAT | O_TRUNC);
        code = runPoints({false, true});
    }
    EXPECT_EQ(code, 0);
    EXPECT_EQ(readFile("stdout.kml"), "") << "standard output is not written";
    // The tail follows the last count on its row, where the cursor stood.
    EXPECT_NE(row(14).find("Брой точки: 2</Document></kml>"), std::string::npos) << row(14);
    std::string screen;
    for (int r = 1; r <= console::kRows; ++r) screen += row(r) + "\n";
    EXPECT_NE(screen.find("<name>8</name>\n<Point>\n"), std::string::npos) << screen;
}

}  // namespace

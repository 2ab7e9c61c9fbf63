/*
 * Turns a message into a grid of styled cells without writing to a terminal: the caller draws the
 * cells and asks lookSequence for the bytes at each change of look. The text is wrapped first,
 * because its longest line sets the width and its line count the height. Frame, sign, text and
 * button then go into a grid of blanks.
 */
#include "console/report_box.h"

#include <algorithm>
#include <string>

#include "console/screen.h"
#include "console/utf8.h"

namespace console {
namespace {

// The stop sign: a red octagon with a white cross, three rows of five cells.
constexpr std::u32string_view kSign[3] = {U"▄███▄", U"██X██", U"▀███▀"};
constexpr int kSignWidth = 5;
constexpr std::u32string_view kButton = U"[  OK  ]";
// Inside the frame: 2 blanks, the sign, 3 blanks, the text, 2 blanks.
constexpr int kTextLeft = 2 + kSignWidth + 3;
// 80 - 2 - 10 - 2 = 66, so a full line makes the box exactly 80 wide.
constexpr int kLongestTextLine = kColumns - 2 - kTextLeft - 2;

// CR LF counts as two breaks and leaves an empty line between. Trailing empty lines go, but one
// line always remains, even for empty text.
std::vector<std::u32string> wrapReport(std::u32string_view text) {
    std::vector<std::u32string> lines(1);
    for (char32_t c : text) {
        if (c == U'\n' || c == U'\r') {
            lines.emplace_back();
            continue;
        }
        // Broken only when a 67th character comes, so a newline right after 66 adds no empty line.
        if (static_cast<int>(lines.back().size()) == kLongestTextLine) lines.emplace_back();
        lines.back().push_back(displayable(c));
    }
    while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
    return lines;
}

}  // namespace

// Only Plain resets; the others add to what is in force, so the cross's red background stays on
// behind the solid blocks after it.
const char* lookSequence(Look look) {
    switch (look) {
    case Look::Plain:
        return "\x1b[m";
    case Look::Sign:
        return "\x1b[31m";
    case Look::Cross:
        return "\x1b[97;41m";
    case Look::Button:
        return "\x1b[7m";
    }
    return "\x1b[m";
}

ReportBox buildReportBox(std::u32string_view text) {
    const std::vector<std::u32string> lines = wrapReport(text);
    std::size_t longest = 0;
    for (const auto& line : lines) longest = std::max(longest, line.size());
    const int inner = std::max<int>(kTextLeft + static_cast<int>(longest) + 2,
                                    static_cast<int>(kButton.size()) + 4);
    const int bodyRows = std::max<int>(3, static_cast<int>(lines.size()));
    // Frame, blank, body, blank, button, blank, frame.
    const int height = bodyRows + 6;
    const int width = inner + 2;

    std::vector<std::vector<BoxCell>> box(height, std::vector<BoxCell>(width));
    for (int x = 1; x < width - 1; ++x) {
        box[0][x].c = U'─';
        box[height - 1][x].c = U'─';
    }
    for (int y = 1; y < height - 1; ++y) {
        box[y][0].c = U'│';
        box[y][width - 1].c = U'│';
    }
    box[0][0].c = U'┌';
    box[0][width - 1].c = U'┐';
    box[height - 1][0].c = U'└';
    box[height - 1][width - 1].c = U'┘';

    const int bodyTop = 2;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < kSignWidth; ++x) {
            BoxCell& cell = box[bodyTop + y][1 + 2 + x];
            cell.c = kSign[y][x];
            cell.look = kSign[y][x] == U'X' ? Look::Cross : Look::Sign;
        }
    }
    // One line sits beside the sign's middle row (2 + (3 - 1) / 2 = 3); two or more start level
    // with its top.
    const int textTop = bodyTop + (bodyRows - static_cast<int>(lines.size())) / 2;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (std::size_t x = 0; x < lines[i].size(); ++x) {
            box[textTop + i][1 + kTextLeft + x].c = lines[i][x];
        }
    }
    const int buttonRow = bodyTop + bodyRows + 1;
    const int buttonLeft = 1 + (inner - static_cast<int>(kButton.size())) / 2;
    for (std::size_t x = 0; x < kButton.size(); ++x) {
        box[buttonRow][buttonLeft + x] = {kButton[x], Look::Button};
    }
    return box;
}

}  // namespace console

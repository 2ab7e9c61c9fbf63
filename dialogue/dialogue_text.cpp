/*
 * Checks while compiling that the fixed texts fit the screen layout, and forms a failure's line
 * once, as bytes and widened for the console.
 */
#include "dialogue/dialogue_text.h"

#include <cstdio>

namespace dialogue {

// The screen layout counts on these widths.
static_assert(kSourcePrompt.size() == 42 && kResultPrompt.size() == 42);
static_assert(kFormsHeading.size() == 47 && kDecimalDegreesLine.size() == 47 &&
              kDecimalMinutesLine.size() == 47 && kSecondsLine.size() == 47 &&
              kFormQuestion.size() == 47);
// Columns count from 1 and indexes from 0: column 45 is index 44, the blank, and index 43 is the
// parenthesis.
static_assert(kFormQuestion[kKeyColumn - 2] == U'(' && kFormQuestion[kKeyColumn - 1] == U' ');
static_assert(kFinished.size() == 25);

std::string reportLine(const errors::RunError& error) {
    const auto site = static_cast<std::uint32_t>(error.site);
    // Room for "Runtime error -2147483648 at FFFF:FFFF." and its end.
    char text[48];
    // A site of 0x00010011 is shown as 0001:0011.
    const int length = std::snprintf(text, sizeof text, "Runtime error %d at %04X:%04X.", error.code,
                                     unsigned(site >> 16), unsigned(site & 0xFFFF));
    return std::string(text, std::size_t(length));
}

std::u32string reportText(const errors::RunError& error) {
    const std::string line = reportLine(error);
    return std::u32string(line.begin(), line.end());  // ASCII only
}

}  // namespace dialogue

#pragma once
// The texts of the conversion dialogue, as the console shows them: one
// character per cell, the lengths fixed so that the rows line up.

#include <string>
#include <string_view>

#include "errors/run_error.h"

namespace dialogue {

// Both prompts are 42 characters, so a name typed after them starts in
// column 43.
inline constexpr std::u32string_view kSourcePrompt = U"  Приема (id lat lon) от файл (*.txt) ? : ";
inline constexpr std::u32string_view kResultPrompt = U"  Записва KML Script във файл (*.kml) ? : ";

// The heading and the three form lines are 47 characters, trailing blanks
// included, as is the question.
inline constexpr std::u32string_view kFormsHeading = U"  Варианти на записа :                         ";
inline constexpr std::u32string_view kDecimalDegreesLine = U"   - градуси с десетични части от градуса  (1) ";
inline constexpr std::u32string_view kDecimalMinutesLine = U"   - градуси, минути с десетични части     (2) ";
inline constexpr std::u32string_view kSecondsLine = U"   - градуси, минути, секунди с дес. ч-ти  (3) ";
inline constexpr std::u32string_view kFormQuestion = U"                   Кой е вашият вариант ?  ( ) ";

// The blank between the question's parentheses, where the key is echoed.
inline constexpr int kKeyColumn = 45;
inline constexpr int kKeyRow = 12;
// Where the count label and the running count stand.
inline constexpr int kCountColumn = 17;
inline constexpr int kCountRow = 14;

inline constexpr std::u32string_view kFinished = U"  Списъка - завършен ... ";

// How the line on standard error names a list typed into the console or
// read from standard input, in front of the place of a failure in it.
inline constexpr std::string_view kStandardInputPlace = "(standard input)";

// "Runtime error <code> at <unit>:<step>.": the code in decimal, the two
// halves of the failing site in four hexadecimal digits each.
std::string reportLine(const errors::RunError& error);
std::u32string reportText(const errors::RunError& error);

}  // namespace dialogue

#pragma once
// The numbers of a delimited list's cells: a number as the plain list's
// token rules read it (numbers/decimal_token.h, numbers/quick_token.h) and
// stored by the same rule, perhaps with a decimal comma; and an angle in
// degrees written in one cell, with degree, minute and second signs and a
// hemisphere letter, composed from its parts as forms 2 and 3 compose theirs
// (numbers/angle.h).
//
// A cell is given as [begin, end) with the byte at `end` no greater than 32
// and eight bytes readable from wherever a number may start: the reader's
// row ends every cell with a zero byte and keeps room after the last.

#include <string_view>

#include "numbers/coordinate.h"

namespace source {

enum class CellProblem {
    None,
    NotNumber,   // no number by the token rules
    Letter,      // a hemisphere letter of the other axis, or two letters
    Sign,        // a minus sign together with S or W
    Sixty,       // minutes or seconds of 60 or more
    NotAngle,    // parts out of order, more than three, or a sign mark with nothing before it
};

// The value as a record holds it: for the short shapes the token's own
// digits where they are its text, as the plain reader holds them.
struct CellValue {
    numbers::Coordinate value;
    CellProblem problem = CellProblem::None;
};

// A number cell. `commaIsPoint`: a comma is the decimal point. A value too
// large to store stops with RunError 205 at SourceStore, as a token does.
CellValue readNumberCell(const char* begin, const char* end, bool commaIsPoint);

// An angle cell of the latitude (`latitude`) or the longitude. A part too
// large to store stops as above; an angle composed too large to store, with
// 205 at SourceCompose.
CellValue readAngleCell(const char* begin, const char* end, bool latitude, bool commaIsPoint);

// Whether a cell holds any bytes of an angle's notation beyond a number's:
// a sign of degrees, minutes or seconds, or a hemisphere letter.
bool looksLikeAngle(std::string_view cell);

}  // namespace source

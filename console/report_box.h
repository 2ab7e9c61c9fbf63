#pragma once
// The run-time error report: a framed box with a stop sign, the text and an
// OK button, as cells that the terminal device draws over the screen.

#include <string_view>
#include <vector>

namespace console {

enum class Look : unsigned char { Plain, Sign, Cross, Button };

struct BoxCell {
    char32_t c = U' ';
    Look look = Look::Plain;
};

using ReportBox = std::vector<std::vector<BoxCell>>;

// The box for `text`, which is wrapped to fit inside the 80 columns; lines
// break also at CR or LF. Every row has the same width.
ReportBox buildReportBox(std::u32string_view text);

// The terminal sequence that gives cells their look.
const char* lookSequence(Look look);

}  // namespace console

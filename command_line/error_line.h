#pragma once
// The one line on standard error that says why a list was not converted, in
// the form that editors and build tools parse:
//
//   points.txt:17:9: dotsmith: "42,5" is not a number (runtime error 106 at 0001:0011)
//
// list, line and column of the token (1-based, the column in bytes) first,
// as a compiler writes them, then the program, what is wrong in plain words,
// and the code and location of the report. A failure of a file has no place:
// the program first, then the file named and the system's message.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "errors/run_error.h"
#include "source/token_place.h"

namespace command_line {

// How much of a token is ever shown, in characters after escaping.
inline constexpr std::size_t kShownTokenLimit = 40;

struct FailureDetail {
    std::string_view listName;      // as given; "-" is standard input
    std::string_view documentName;  // as given or derived; "-" is standard output
    // Where reading the list stopped, set when it failed: the token being
    // read (for a list that ends inside a record, the place where it ended
    // and no token).
    std::optional<source::TokenPlace> place;
    // For a point that cannot be transformed: the list's system and the
    // library's reason (for a result too large to hold, 205, the value).
    std::string_view system = {};
    std::string_view why = {};
    // For a delimited list's header that names no coordinate columns: its
    // cells, quoted ("\"Point\", \"Code\"").
    std::string_view header = {};
    // A plain list that failed at its first record as delimited text would:
    // the line says what to try.
    bool tryDelimited = false;
    // The column --color-by names, which the list does not have.
    std::string_view colourBy = {};
};

// The token as it may be shown on a terminal: printable ASCII as it is, a
// backslash and a quote escaped, every control and non-ASCII byte as \xHH;
// cut to at most kShownTokenLimit characters, ending in "..." when cut
// (never inside an escape).
std::string shownToken(std::string_view bytes, bool longer);

// The whole line, without its line end.
std::string errorLine(std::string_view program, const errors::RunError& error, const FailureDetail& detail);

// The list's name in front of a place ("points.txt:17:9", run/list_place.h):
// control bytes escaped as \xHH, standard input as "(standard input)".
// Errors, warnings and the dialogue's line on standard error put the place
// in front of everything else they say.
std::string placeName(std::string_view listName);

// A file's name as messages show it: quoted, control bytes escaped as
// \xHH; "-" as the standard stream it stands for.
std::string shownListName(std::string_view listName);
std::string shownDocumentName(std::string_view documentName);

}  // namespace command_line

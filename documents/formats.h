#pragma once
// The documents' formats, each described once: the name the command line
// gives it, the extensions of its documents, its writer for each shape of
// document, and what it can carry. The command line's -t, the rule of the
// extensions, the help and through it the completion all read this table.

#include <array>
#include <memory>
#include <span>
#include <string_view>

#include "documents/document_settings.h"
#include "documents/document_writer.h"
#include "documents/text_output.h"

namespace documents {

using WriterMaker = std::unique_ptr<DocumentWriter> (*)(const DocumentSettings& settings);

struct FormatFacts {
    DocumentFormat format;
    std::string_view name;   // as -t names it, in lower case: "geojson"
    std::string_view title;  // as a sentence writes it: "GeoJSON"
    // With their dots; the first is the one a document named after its list
    // gets; "" fills the rest.
    std::array<std::string_view, 2> extensions;
    WriterMaker points;  // a point per record (dotsmith)
    WriterMaker line;    // one line through the records (tracesmith)
    // How the text goes out packed (KMZ's zip, whose header is written over
    // at the end: a destination that cannot seek is refused before any
    // byte); nullptr for a text written as it is.
    TextOutput::Packing packing;
    // What this build lacks to write it ("" nothing; KMZ without the zip
    // library: its name); nullptr for a format that needs no library.
    const char* (*lacking)();
    bool colours;  // --color: the icons' or the line's colour
    bool widths;   // --width: the line's width
};

// Every format; the first, KML, is also that of every document name whose
// extension is none of the table's (standard output's included).
std::span<const FormatFacts> formats();

const FormatFacts& factsOf(DocumentFormat format);

// The format a user names: its name or one of its extensions without the
// dot, in letters of either case ("KML", "GeoJSON", "json"); nullptr for
// none.
const FormatFacts* formatNamed(std::string_view written);

// The format of a document named `documentName`: the one whose extension
// ends the name, in letters of either case (a name that is only the
// extension has none); else the first, KML.
const FormatFacts& formatOfName(std::string_view documentName);

// What this build lacks to write `facts`' documents; "" when nothing.
std::string_view lackingFor(const FormatFacts& facts);

}  // namespace documents

#pragma once
// The user's texts (a document's name) inside XML and JSON, and the colour in
// the spellings of each format. Worked out once per document, never per
// record.

#include <string>
#include <string_view>

#include "documents/document_settings.h"

namespace documents {

// `text` as XML character data and attribute text: & < > " escaped.
std::string xmlEscaped(std::string_view text);

// `text` as the inside of a JSON string: " and \ escaped, and any control
// character as \u00XX (the settings hold none, but a name is the user's).
std::string jsonEscaped(std::string_view text);

// KML's colour, alpha first and then blue, green, red: "aabbggrr".
std::string kmlColour(const Colour& colour);

// The colour as web maps read it: "#rrggbb".
std::string webColour(const Colour& colour);

// A whole number (a line's width) in the documents' integer text.
std::string integerText(int value);

}  // namespace documents

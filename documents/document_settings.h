#pragma once
// What the user asks of a document beyond its points: a name, a colour and a
// width for the icon or the line, and whether each record carries a height.
// The defaults ask for nothing, and every document is then the plain one.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace documents {

// A colour as the user wrote it, RRGGBB or RRGGBBAA; without the alpha pair
// it is opaque.
struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 0xFF;
    bool alphaGiven = false;
};

// The columns a delimited list carries besides its coordinates, for the
// documents of its records (numbers/record_texts.h): their names in UTF-8,
// which of them is the description and which the code, and the one whose
// values pick each point's colour.
struct CarriedColumns {
    bool rows = false;  // the records come with texts: a name and these columns
    std::vector<std::string> names;
    int description = -1;  // an index into names, or -1
    int code = -1;
    int colourBy = -1;
};

struct DocumentSettings {
    std::string name;              // UTF-8 without control characters; empty: none
    std::optional<Colour> colour;  // the icon's (points) or the line's
    int width = 0;                 // the line's width in pixels; 0: none
    bool heights = false;          // each record's height goes into the document
    CarriedColumns columns;        // a delimited list's: its records' texts go in too
};

// The document's formats, described in formats.h. KMZ is the KML document
// packed as a zip.
enum class DocumentFormat { Kml, Kmz, GeoJson, Gpx };

// What a program's document holds: a point per record, or one line through
// the records.
enum class DocumentShape { Points, Line };

}  // namespace documents

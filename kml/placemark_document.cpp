/*
 * Writes KML in which each record becomes a placemark of its own, opened and closed within one
 * writeRecord call. The header opens the document element around them and the footer closes it, so
 * the two must enclose the records. With no records the document is empty but still well formed.
 */
#include "kml/document_writer.h"
#include "kml/number_text.h"

namespace kml {

void PlacemarkDocument::writeHeader(TextOutput& result) const {
    result.write(R"(<?xml version="1.0" encoding="UTF-8"?>)");
    result.lineEnd();
    result.write(R"(<kml xmlns="http://earth.google.com/kml/2.1">)");
    result.lineEnd();
    result.write("<Document>");
    result.lineEnd();
    result.lineEnd();
}

void PlacemarkDocument::writeRecord(TextOutput& result, const source::SourceRecord& record) const {
    // One buffer serves all three numbers, since write has copied the bytes before it returns.
    char number[kNumberTextCapacity];
    result.write("<Placemark>");
    result.lineEnd();
    result.write("<name>");
    result.write(number, formatInteger(number, record.id));
    result.write("</name>");
    result.lineEnd();
    result.write("<Point>");
    result.lineEnd();
    // Longitude first, then latitude; the altitude is always ground level.
    result.write("<coordinates>");
    result.write(number, formatFixed(number, record.lon, 6));
    result.write(",");
    result.write(number, formatFixed(number, record.lat, 6));
    result.write(",0");
    result.lineEnd();
    result.write("</coordinates>");
    result.lineEnd();
    result.write("</Point>");
    result.lineEnd();
    result.write("</Placemark>");
    result.lineEnd();
    result.lineEnd();
}

void PlacemarkDocument::writeFooter(TextOutput& result) const {
    result.write("</Document></kml>");
    result.lineEnd();
}

}  // namespace kml

#include "kml/document_writer.h"
#include "kml/number_text.h"

namespace kml {

void LineStringDocument::writeHeader(TextOutput& result) const {
    result.write(R"(<?xml version="1.0" encoding="UTF-8"?>)");
    result.lineEnd();
    result.write(R"(<kml xmlns="http://www.opengis.net/kml/2.2">)");
    result.lineEnd();
    result.write("<Document>");
    result.lineEnd();
    result.write("<Placemark>");
    result.lineEnd();
    result.write("<LineString>");
    result.lineEnd();
    result.write("<coordinates>");
    result.lineEnd();
    result.lineEnd();
}

// One vertex per line, longitude first, no altitude.
void LineStringDocument::writeRecord(TextOutput& result, const source::SourceRecord& record) const {
    char number[kNumberTextCapacity];
    result.write(number, formatFixed(number, record.lon, 6));
    result.write(",");
    result.write(number, formatFixed(number, record.lat, 6));
    result.lineEnd();
}

void LineStringDocument::writeFooter(TextOutput& result) const {
    result.write("</coordinates>");
    result.lineEnd();
    result.write("</LineString>");
    result.lineEnd();
    result.write("</Placemark>");
    result.lineEnd();
    result.write("</Document>");
    result.lineEnd();
    result.write("</kml>");
    result.lineEnd();
}

}  // namespace kml

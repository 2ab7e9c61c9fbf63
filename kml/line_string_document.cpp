/*
 * Writes KML in which the records together form one path: the header leaves the coordinates
 * element open, each record adds a line inside it, and the footer closes what the header opened,
 * innermost first. No state is kept, so calling header, records and footer in that order is up to
 * the caller. With no records the element holds just whitespace.
 */
#include "kml/document_writer.h"
#include "numbers/number_text.h"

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

// One vertex per line, longitude first, no altitude, handed over at once.
void LineStringDocument::writeRecord(TextOutput& result, const numbers::SourceRecord& record) const {
    char text[kRecordTextCapacity];
    // formatFixed returns the end of its text, so each piece starts where the last one stopped.
    char* p = numbers::formatFixed(text, record.lon, 6);
    *p++ = ',';
    p = numbers::formatFixed(p, record.lat, 6);
    p = appendLiteral(p, "\r\n");
    result.write(text, p);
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

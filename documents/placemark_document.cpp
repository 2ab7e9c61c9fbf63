#include "documents/document_writer.h"
#include "numbers/number_text.h"

namespace documents {

void PlacemarkDocument::writeHeader(TextOutput& result) const {
    result.write(R"(<?xml version="1.0" encoding="UTF-8"?>)");
    result.lineEnd();
    result.write(R"(<kml xmlns="http://earth.google.com/kml/2.1">)");
    result.lineEnd();
    result.write("<Document>");
    result.lineEnd();
    result.lineEnd();
}

// The record's eight lines are formed in place in the result and handed over
// at once: the bytes are those of the lines written one by one.
void PlacemarkDocument::writeRecord(TextOutput& result, const numbers::SourceRecord& record) const {
    char* p = result.reserve(kRecordTextCapacity);
    p = appendLiteral(p, "<Placemark>\r\n<name>");
    p = numbers::formatInteger(p, record.id);
    p = appendLiteral(p, "</name>\r\n<Point>\r\n<coordinates>");
    // Longitude first, then latitude; the altitude is always ground level.
    p = numbers::formatSixDecimals(p, record.lon);
    *p++ = ',';
    p = numbers::formatSixDecimals(p, record.lat);
    p = appendLiteral(p, ",0\r\n</coordinates>\r\n</Point>\r\n</Placemark>\r\n\r\n");
    result.commit(p);
}

void PlacemarkDocument::writeFooter(TextOutput& result) const {
    result.write("</Document></kml>");
    result.lineEnd();
}

}  // namespace documents

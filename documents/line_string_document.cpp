#include "documents/document_writer.h"
#include "numbers/number_text.h"

namespace documents {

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

// One vertex per line, longitude first, no altitude, formed in place and
// handed over at once.
void LineStringDocument::writeRecord(TextOutput& result, const numbers::SourceRecord& record) const {
    char* p = numbers::formatSixDecimals(result.reserve(kRecordTextCapacity), record.lon);
    *p++ = ',';
    p = numbers::formatSixDecimals(p, record.lat);
    p = appendLiteral(p, "\r\n");
    result.commit(p);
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

}  // namespace documents

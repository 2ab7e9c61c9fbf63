#include "documents/document_writer.h"
#include "documents/markup_text.h"
#include "numbers/number_text.h"

namespace documents {

// The Document's name, then the shared Style; the Placemark's name, then
// its styleUrl; the altitude mode before the coordinates: the orders of the
// KML schema.
LineStringDocument::LineStringDocument(const DocumentSettings& settings) : heights_(settings.heights) {
    const std::string name = settings.name.empty() ? std::string() : "<name>" + xmlEscaped(settings.name) + "</name>\r\n";
    const bool styled = settings.colour || settings.width != 0;
    documentHead_ = name;
    if (styled) {
        documentHead_ += "<Style id=\"style\">\r\n<LineStyle>\r\n";
        if (settings.colour) documentHead_ += "<color>" + kmlColour(*settings.colour) + "</color>\r\n";
        if (settings.width != 0) documentHead_ += "<width>" + integerText(settings.width) + "</width>\r\n";
        documentHead_ += "</LineStyle>\r\n</Style>\r\n";
    }
    placemarkHead_ = name;
    if (styled) placemarkHead_ += "<styleUrl>#style</styleUrl>\r\n";
    placemarkHead_ += "<LineString>\r\n";
    if (heights_) placemarkHead_ += "<altitudeMode>absolute</altitudeMode>\r\n";
}

void LineStringDocument::writeHeader(TextOutput& result) const {
    result.write(R"(<?xml version="1.0" encoding="UTF-8"?>)");
    result.lineEnd();
    result.write(R"(<kml xmlns="http://www.opengis.net/kml/2.2">)");
    result.lineEnd();
    result.write("<Document>");
    result.lineEnd();
    result.write(documentHead_);
    result.write("<Placemark>");
    result.lineEnd();
    result.write(placemarkHead_);
    result.write("<coordinates>");
    result.lineEnd();
    result.lineEnd();
}

// One vertex per line, longitude first, the height after them when given,
// formed in place and handed over at once. The usual vertex, without a
// height and of the usual coordinates, is formed without a call (nothing
// saved, nothing restored); any other, or one near the batch's end or on a
// terminal, is formed again from its start by writeAnyRecord: nothing
// formed counts before the commit.
void LineStringDocument::writeRecord(TextOutput& result, const numbers::SourceRecord& record) const {
    if (!result.hasRoomInBatch(kRecordTextCapacity) || heights_) return writeAnyRecord(result, record);
    char* p = numbers::formatSixDecimalsInline(result.next(), record.lon);
    if (p == nullptr) return writeAnyRecord(result, record);
    *p++ = ',';
    p = numbers::formatSixDecimalsInline(p, record.lat);
    if (p == nullptr) return writeAnyRecord(result, record);
    result.commitInBatch(appendLiteral(p, "\r\n"));
}

void LineStringDocument::writeAnyRecord(TextOutput& result, const numbers::SourceRecord& record) const {
    char* p = numbers::formatSixDecimals(result.reserve(kRecordTextCapacity), record.lon);
    *p++ = ',';
    p = numbers::formatSixDecimals(p, record.lat);
    if (heights_) {
        *p++ = ',';
        p = numbers::formatSixDecimals(p, record.height);
    }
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

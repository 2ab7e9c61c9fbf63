#include <cstddef>
#include <cstring>

#include "documents/document_writer.h"
#include "documents/markup_text.h"
#include "numbers/number_text.h"

namespace documents {
namespace {

// The head every GPX 1.1 document shares; `creator` is required.
std::string gpxHead(const char* creator, const DocumentSettings& settings) {
    std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                       "<gpx version=\"1.1\" creator=\"";
    // Goes in unescaped, so a caller must pass text free of markup characters, as both fixed words
    // here are.
    head += creator;
    head += "\" xmlns=\"http://www.topografix.com/GPX/1/1\">\r\n";
    if (!settings.name.empty()) head += "<metadata>\r\n<name>" + xmlEscaped(settings.name) + "</name>\r\n</metadata>\r\n";
    return head;
}

// ` lat="..." lon="..."`: GPX gives the latitude first, as attributes. Its
// longitudes run from -180 up to but not including 180, so the meridian 180
// (where PROJ puts the points on it), and whatever rounds to it, is written
// as -180, the same meridian; the other formats keep 180.
char* putLatLon(char* p, const numbers::SourceRecord& record) {
    static constexpr char kAntimeridian[] = "180.000000";
    constexpr std::ptrdiff_t kLength = sizeof kAntimeridian - 1;
    p = appendLiteral(p, " lat=\"");
    p = numbers::formatSixDecimals(p, record.lat);
    p = appendLiteral(p, "\" lon=\"");
    char* const lon = p;
    p = numbers::formatSixDecimals(p, record.lon);
    if (p - lon == kLength && std::memcmp(lon, kAntimeridian, kLength) == 0) p = appendLiteral(lon, "-180.000000");
    *p++ = '"';
    return p;
}

char* putElevation(char* p, const numbers::SourceRecord& record) {
    p = appendLiteral(p, "<ele>");
    p = numbers::formatSixDecimals(p, record.height);
    return appendLiteral(p, "</ele>");
}

// After the elevation: the name, then the columns that are neither the
// description nor the code as the comment ("Name=value; Name=value"), the
// description, the code as the type: the order of the schema's wptType.
void putRowTexts(TextOutput& result, const numbers::RecordTexts& texts, const RowTexts& rows) {
    if (!texts.name.empty()) {
        result.write("<name>");
        writeXmlText(result, texts.name);
        result.write("</name>");
    }
    bool comment = false;
    for (std::size_t i = 0; i < texts.cellCount; ++i) {
        if (int(i) == rows.description() || int(i) == rows.code() || texts.cells[i].empty()) continue;
        result.write(comment ? "; " : "<cmt>");
        result.write(rows.xmlName(i));
        result.write("=");
        writeXmlText(result, texts.cells[i]);
        comment = true;
    }
    if (comment) result.write("</cmt>");
    const auto element = [&](int column, std::string_view open, std::string_view close) {
        if (column < 0 || std::size_t(column) >= texts.cellCount || texts.cells[column].empty()) return;
        result.write(open);
        writeXmlText(result, texts.cells[column]);
        result.write(close);
    };
    element(rows.description(), "<desc>", "</desc>");
    element(rows.code(), "<type>", "</type>");
}

// A delimited row's point, a waypoint or a track point alike: the opening
// with the position, the elevation, the row's texts and the end. `literals`:
// the room of the opening's fixed text, as the element's record asks it.
template <std::size_t OpenSize, std::size_t CloseSize>
void putRowPoint(TextOutput& result, std::size_t literals, const char (&open)[OpenSize],
                 const char (&close)[CloseSize], bool heights, const RowTexts& rows,
                 const numbers::SourceRecord& record, const numbers::RecordTexts& texts) {
    char* p = result.reserve(recordRoom(literals));
    p = appendLiteral(p, open);
    p = putLatLon(p, record);
    *p++ = '>';
    if (heights) p = putElevation(p, record);
    result.commit(p);
    putRowTexts(result, texts, rows);
    result.write(close);
}

}  // namespace

GpxPointsDocument::GpxPointsDocument(const DocumentSettings& settings)
    : head_(gpxHead("dotsmith", settings)), heights_(settings.heights), rows_(settings.columns) {}

void GpxPointsDocument::writeHeader(TextOutput& result) const { result.write(head_); }

// The elevation comes before the name, the order of the schema's wptType.
void GpxPointsDocument::writeRecord(TextOutput& result, const numbers::SourceRecord& record) const {
    // The fixed text comes to 51 characters at most, elevation tags included, within the 64 given
    // here; a longer literal needs this sum done again.
    char* p = result.reserve(recordRoom(64));
    p = appendLiteral(p, "<wpt");
    p = putLatLon(p, record);
    *p++ = '>';
    if (heights_) p = putElevation(p, record);
    p = appendLiteral(p, "<name>");
    p = numbers::formatInteger(p, record.id);
    p = appendLiteral(p, "</name></wpt>\r\n");
    result.commit(p);
}

void GpxPointsDocument::writeRow(TextOutput& result, const numbers::SourceRecord& record,
                                 const numbers::RecordTexts& texts) const {
    putRowPoint(result, 64, "<wpt", "</wpt>\r\n", heights_, rows_, record, texts);
}

void GpxPointsDocument::writeFooter(TextOutput& result) const {
    result.write("</gpx>");
    result.lineEnd();
}

GpxTrackDocument::GpxTrackDocument(const DocumentSettings& settings)
    : head_(gpxHead("tracesmith", settings)), heights_(settings.heights), rows_(settings.columns) {
    head_ += "<trk>\r\n";
    if (!settings.name.empty()) head_ += "<name>" + xmlEscaped(settings.name) + "</name>\r\n";
    head_ += "<trkseg>\r\n";
}

void GpxTrackDocument::writeHeader(TextOutput& result) const { result.write(head_); }

void GpxTrackDocument::writeRecord(TextOutput& result, const numbers::SourceRecord& record) const {
    char* p = result.reserve(recordRoom(48));
    p = appendLiteral(p, "<trkpt");
    p = putLatLon(p, record);
    if (heights_) {
        *p++ = '>';
        p = putElevation(p, record);
        p = appendLiteral(p, "</trkpt>\r\n");
    } else {
        // With no height the element has no content, so it closes itself.
        p = appendLiteral(p, "/>\r\n");
    }
    result.commit(p);
}

void GpxTrackDocument::writeRow(TextOutput& result, const numbers::SourceRecord& record,
                                const numbers::RecordTexts& texts) const {
    putRowPoint(result, 48, "<trkpt", "</trkpt>\r\n", heights_, rows_, record, texts);
}

void GpxTrackDocument::writeFooter(TextOutput& result) const {
    // Innermost first, the reverse of the order in which the constructor opened them.
    result.write("</trkseg>\r\n</trk>\r\n</gpx>");
    result.lineEnd();
}

}  // namespace documents

#include <cstring>

#include "documents/document_writer.h"
#include "documents/markup_text.h"
#include "numbers/number_text.h"

namespace documents {

// An icon's colour tints its icon, so the style names one to tint: a plain
// white one, at its own size. A style of a colour alone leaves each reader
// to pick its own icon, and some readers stop on an IconStyle without one.
constexpr char kWhiteIcon[] = "http://maps.google.com/mapfiles/kml/shapes/placemark_circle.png";

// The name goes first in the Document and the Style after it, the order of
// a Feature's elements in the KML schema; in the IconStyle the colour, the
// scale and the Icon, the order of both KML schemas.
// A delimited list's placemarks carry its columns as ExtendedData, which
// KML has from 2.2 on: their document is a KML 2.2 one, and with a colour
// per value it declares a style per colour of the palette.
PlacemarkDocument::PlacemarkDocument(const DocumentSettings& settings)
    : styled_(settings.colour.has_value()), heights_(settings.heights), plain_(!styled_ && !heights_),
      rows_(settings.columns) {
    if (!settings.name.empty()) head_ += "<name>" + xmlEscaped(settings.name) + "</name>\r\n";
    if (rows_.coloured()) {
        styled_ = false;
        for (int i = 0; i < kPaletteSize; ++i)
            head_ += "<Style id=\"colour" + integerText(i + 1) + "\">\r\n<IconStyle>\r\n<color>" +
                     kmlColour(paletteColour(i)) + "</color>\r\n<scale>1</scale>\r\n<Icon>\r\n<href>" + kWhiteIcon +
                     "</href>\r\n</Icon>\r\n</IconStyle>\r\n</Style>\r\n";
    } else if (styled_) {
        head_ += "<Style id=\"style\">\r\n<IconStyle>\r\n<color>" + kmlColour(*settings.colour) +
                 "</color>\r\n<scale>1</scale>\r\n<Icon>\r\n<href>" + kWhiteIcon +
                 "</href>\r\n</Icon>\r\n</IconStyle>\r\n</Style>\r\n";
    }
    const std::size_t columns = rows_.count();
    for (std::size_t i = 0; i < columns; ++i) {
        const bool last = i + 1 == columns;
        dataOpen_.push_back(padded((i == 0 ? "<ExtendedData>" : "") + ("<Data name=\"" + rows_.xmlName(i)) + "\"><value>"));
        dataClose_.push_back(padded(std::string("</value></Data>") + (last ? "</ExtendedData>\r\n" : "")));
        dataRoom_ += dataOpen_.back().size + dataClose_.back().size;
    }
}

PlacemarkDocument::PaddedText PlacemarkDocument::padded(const std::string& text) {
    return PaddedText{text + std::string(15, '\0'), text.size()};
}

void PlacemarkDocument::writeHeader(TextOutput& result) const {
    rows_.restart();
    result.write(R"(<?xml version="1.0" encoding="UTF-8"?>)");
    result.lineEnd();
    result.write(rows_.rows() ? R"(<kml xmlns="http://www.opengis.net/kml/2.2">)"
                              : R"(<kml xmlns="http://earth.google.com/kml/2.1">)");
    result.lineEnd();
    result.write("<Document>");
    result.lineEnd();
    result.write(head_);
    result.lineEnd();
}

// Longitude first, with the height or at ground level.
inline char* PlacemarkDocument::putPoint(char* p, const numbers::SourceRecord& record) const {
    p = appendLiteral(p, "<Point>\r\n");
    if (heights_) p = appendLiteral(p, "<altitudeMode>absolute</altitudeMode>\r\n");
    p = appendLiteral(p, "<coordinates>");
    p = numbers::formatSixDecimals(p, record.lon);
    *p++ = ',';
    p = numbers::formatSixDecimals(p, record.lat);
    if (heights_) {
        *p++ = ',';
        p = numbers::formatSixDecimals(p, record.height);
    } else {
        p = appendLiteral(p, ",0");
    }
    return appendLiteral(p, "\r\n</coordinates>\r\n</Point>\r\n</Placemark>\r\n\r\n");
}

// The record's eight lines are formed in place in the result and handed over
// at once: the bytes are those of the lines written one by one. The plain
// placemark, the usual one, with an id of its digits and the usual
// coordinates, is formed without a call (nothing saved, nothing restored);
// any other record, or one near the batch's end or on a terminal, is formed
// again from its start by writeAnyRecord: nothing formed counts before the
// commit.
void PlacemarkDocument::writeRecord(TextOutput& result, const numbers::SourceRecord& record) const {
    // Held in a register: not read again after the first store.
    const numbers::RecordId id = record.id;
    if (!result.hasRoomInBatch(kRecordTextCapacity) || !plain_ || !id.holdsText())
        return writeAnyRecord(result, record);
    char* p = appendLiteral(result.next(), "<Placemark>\r\n<name>");
    p = id.copyText(p);
    p = appendLiteral(p, "</name>\r\n<Point>\r\n<coordinates>");
    // Longitude first, then latitude; the altitude is ground level.
    p = numbers::formatSixDecimalsInline(p, record.lon);
    if (p == nullptr) return writeAnyRecord(result, record);
    *p++ = ',';
    p = numbers::formatSixDecimalsInline(p, record.lat);
    if (p == nullptr) return writeAnyRecord(result, record);
    p = appendLiteral(p, ",0\r\n</coordinates>\r\n</Point>\r\n</Placemark>\r\n\r\n");
    result.commitInBatch(p);
}

void PlacemarkDocument::writeAnyRecord(TextOutput& result, const numbers::SourceRecord& record) const {
    char* p = result.reserve(kRecordTextCapacity);
    p = appendLiteral(p, "<Placemark>\r\n<name>");
    p = numbers::formatInteger(p, record.id);
    if (plain_) {
        p = appendLiteral(p, "</name>\r\n<Point>\r\n<coordinates>");
        p = numbers::formatSixDecimals(p, record.lon);
        *p++ = ',';
        p = numbers::formatSixDecimals(p, record.lat);
        p = appendLiteral(p, ",0\r\n</coordinates>\r\n</Point>\r\n</Placemark>\r\n\r\n");
        result.commit(p);
        return;
    }
    p = appendLiteral(p, "</name>\r\n");
    if (styled_) p = appendLiteral(p, "<styleUrl>#style</styleUrl>\r\n");
    p = putPoint(p, record);
    result.commit(p);
}

namespace {

// A text copied as it is into a record's room, for texts that need no
// escaping. A short one (a name, a code) in two copies of a fixed size that
// overlap, which the compiler makes a few moves, rather than a call.
inline __attribute__((always_inline)) char* putPlain(char* p, std::string_view text) {
    const char* const s = text.data();
    const std::size_t n = text.size();
    if (n >= 8 && n <= 16) {
        std::memcpy(p, s, 8);
        std::memcpy(p + n - 8, s + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(p, s, 4);
        std::memcpy(p + n - 4, s + n - 4, 4);
    } else if (n < 4) {
        for (std::size_t i = 0; i < n; ++i) p[i] = s[i];
    } else {
        std::memcpy(p, s, n);
    }
    return p + n;
}

// A literal with room after it, sixteen bytes at a time: the bytes past its
// end land in the record's room and are written over by what follows.
inline __attribute__((always_inline)) char* putPadded(char* p, const std::string& bytes, std::size_t size) {
    const char* s = bytes.data();
    for (std::size_t at = 0; at < size; at += 16) std::memcpy(p + at, s + at, 16);
    return p + size;
}

}  // namespace

// The usual row's room: its texts and their literals, at most kRowRoom and
// the fixed elements' 120 bytes (Placemark, name, description, styleUrl
// with a colour of two digits), the 15 that a padded copy runs past, then
// the point.
constexpr std::size_t kRowRoom = 512;
static_assert(kRowRoom + 120 + 15 + kRecordTextCapacity <= TextOutput::kMostReserved,
              "the usual row is formed in one reserve");

// The name and the description, the style, the columns as ExtendedData:
// the order of a Feature's elements in the KML 2.2 schema, the columns on
// one line, which is most of what the record adds. The usual record,
// whose texts need no escaping and fit, is formed in one room and handed
// over at once, its point with it; any other is written piece by piece.
void PlacemarkDocument::writeRow(TextOutput& result, const numbers::SourceRecord& record,
                                 const numbers::RecordTexts& texts) const {
    const int description = rows_.description();
    const bool described =
        description >= 0 && std::size_t(description) < texts.cellCount && !texts.cells[description].empty();
    const int colour = rows_.colourOf(texts);
    const std::size_t cellCount = texts.cellCount;
    std::size_t room = texts.name.size() + (described ? texts.cells[description].size() : 0) + dataRoom_;
    for (std::size_t i = 0; i < cellCount; ++i) room += texts.cells[i].size();
    if (texts.plain && room <= kRowRoom && cellCount == dataOpen_.size()) {
        char* p = appendLiteral(result.reserve(TextOutput::kMostReserved), "<Placemark>\r\n");
        if (!texts.name.empty()) {
            p = appendLiteral(p, "<name>");
            p = putPlain(p, texts.name);
            p = appendLiteral(p, "</name>\r\n");
        }
        if (described) {
            p = appendLiteral(p, "<description>");
            p = putPlain(p, texts.cells[description]);
            p = appendLiteral(p, "</description>\r\n");
        }
        if (colour >= 0) {
            p = appendLiteral(p, "<styleUrl>#colour");
            p = numbers::formatInteger(p, colour + 1);
            p = appendLiteral(p, "</styleUrl>\r\n");
        } else if (styled_) {
            p = appendLiteral(p, "<styleUrl>#style</styleUrl>\r\n");
        }
        const PaddedText* const open = dataOpen_.data();
        const PaddedText* const close = dataClose_.data();
        for (std::size_t i = 0; i < cellCount; ++i) {
            p = putPadded(p, open[i].bytes, open[i].size);
            p = putPlain(p, texts.cells[i]);
            p = putPadded(p, close[i].bytes, close[i].size);
        }
        result.commit(putPoint(p, record));
        return;
    }
    result.write("<Placemark>\r\n");
    if (!texts.name.empty()) {
        result.write("<name>");
        writeXmlText(result, texts.name);
        result.write("</name>\r\n");
    }
    if (described) {
        result.write("<description>");
        writeXmlText(result, texts.cells[description]);
        result.write("</description>\r\n");
    }
    if (colour >= 0) {
        char* p = appendLiteral(result.reserve(64), "<styleUrl>#colour");
        p = numbers::formatInteger(p, colour + 1);
        result.commit(appendLiteral(p, "</styleUrl>\r\n"));
    } else if (styled_) {
        result.write("<styleUrl>#style</styleUrl>\r\n");
    }
    if (cellCount != 0) {
        result.write("<ExtendedData>");
        for (std::size_t i = 0; i < cellCount; ++i) {
            result.write("<Data name=\"");
            result.write(rows_.xmlName(i));
            result.write("\"><value>");
            writeXmlText(result, texts.cells[i]);
            result.write("</value></Data>");
        }
        result.write("</ExtendedData>\r\n");
    }
    result.commit(putPoint(result.reserve(kRecordTextCapacity), record));
}

void PlacemarkDocument::writeFooter(TextOutput& result) const {
    result.write("</Document></kml>");
    result.lineEnd();
}

}  // namespace documents

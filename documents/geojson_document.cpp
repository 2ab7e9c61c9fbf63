#include "documents/document_writer.h"
#include "documents/markup_text.h"
#include "errors/run_error.h"
#include "numbers/number_text.h"
#include "numbers/six_byte_real.h"

namespace documents {
namespace {

// The collection's head: its name, a foreign member that web maps show as
// the layer's title, when given.
std::string collectionHead(const DocumentSettings& settings) {
    std::string head = R"({"type":"FeatureCollection",)";
    if (!settings.name.empty()) head += "\"name\":\"" + jsonEscaped(settings.name) + "\",";
    head += "\"features\":[\r\n";
    return head;
}

// An alpha of 0 to 255 as an opacity from 0 to 1, in the documents' one
// number text.
std::string opacityText(std::uint8_t alpha) {
    char text[numbers::kNumberTextCapacity];
    const numbers::SixByteReal opacity =
        numbers::toSixByteReal(static_cast<long double>(alpha) / 255.0L, errors::FailSite::ResultWrite);
    return std::string(text, numbers::formatSixDecimals(text, opacity));
}

// Longitude, latitude and, when given, the height, as a position's members.
char* putPosition(char* p, const numbers::SourceRecord& record, bool heights) {
    p = numbers::formatSixDecimals(p, record.lon);
    *p++ = ',';
    p = numbers::formatSixDecimals(p, record.lat);
    if (heights) {
        *p++ = ',';
        p = numbers::formatSixDecimals(p, record.height);
    }
    return p;
}

}  // namespace

// The icon's colour as the simplestyle convention's "marker-color"; it has
// no opacity for a marker, so an alpha given is not written.
GeoJsonPointsDocument::GeoJsonPointsDocument(const DocumentSettings& settings)
    : head_(collectionHead(settings)), heights_(settings.heights), rows_(settings.columns) {
    if (settings.colour) style_ = ",\"marker-color\":\"" + webColour(*settings.colour) + "\"";
}

void GeoJsonPointsDocument::writeHeader(TextOutput& result) const {
    first_ = true;
    rows_.restart();
    result.write(head_);
}

void GeoJsonPointsDocument::writeRecord(TextOutput& result, const numbers::SourceRecord& record) const {
    char* p = result.reserve(recordRoom(160 + style_.size()));
    // The separator of every feature but the first is written as a whole
    // literal with the feature's start, which the compiler copies inline.
    if (first_) {
        p = appendLiteral(p, R"({"type":"Feature","properties":{"name":")");
        first_ = false;
    } else {
        p = appendLiteral(p, ",\r\n" R"({"type":"Feature","properties":{"name":")");
    }
    p = numbers::formatInteger(p, record.id);
    *p++ = '"';
    if (!style_.empty()) p = appendText(p, style_);
    p = appendLiteral(p, R"(},"geometry":{"type":"Point","coordinates":[)");
    p = putPosition(p, record, heights_);
    p = appendLiteral(p, "]}}");
    result.commit(p);
}

// The name and every column as the feature's properties, the colour of
// the point's value as its "marker-color".
void GeoJsonPointsDocument::writeRow(TextOutput& result, const numbers::SourceRecord& record,
                                     const numbers::RecordTexts& texts) const {
    result.write(first_ ? R"({"type":"Feature","properties":{)" : ",\r\n" R"({"type":"Feature","properties":{)");
    first_ = false;
    bool comma = false;
    if (!texts.name.empty()) {
        result.write(R"("name":")");
        writeJsonText(result, texts.name);
        result.write("\"");
        comma = true;
    }
    for (std::size_t i = 0; i < texts.cellCount; ++i) {
        result.write(comma ? ",\"" : "\"");
        result.write(rows_.jsonName(i));
        result.write("\":\"");
        writeJsonText(result, texts.cells[i]);
        result.write("\"");
        comma = true;
    }
    if (const int colour = rows_.colourOf(texts); colour >= 0) {
        result.write(comma ? ",\"marker-color\":\"" : "\"marker-color\":\"");
        result.write(webColour(paletteColour(colour)));
        result.write("\"");
    } else if (!style_.empty()) {
        result.write(comma ? std::string_view(style_) : std::string_view(style_).substr(1));
    }
    char* p = appendLiteral(result.reserve(recordRoom(64)), R"(},"geometry":{"type":"Point","coordinates":[)");
    p = putPosition(p, record, heights_);
    p = appendLiteral(p, "]}}");
    result.commit(p);
}

void GeoJsonPointsDocument::writeFooter(TextOutput& result) const {
    result.write("\r\n]}\r\n");
}

// The line's name and its simplestyle "stroke", "stroke-opacity" (only for
// an alpha given) and "stroke-width" as the feature's properties.
GeoJsonLineDocument::GeoJsonLineDocument(const DocumentSettings& settings)
    : head_(collectionHead(settings)), heights_(settings.heights) {
    std::string properties;
    const auto add = [&properties](const std::string& member) {
        if (!properties.empty()) properties += ',';
        properties += member;
    };
    if (!settings.name.empty()) add("\"name\":\"" + jsonEscaped(settings.name) + "\"");
    if (settings.colour) {
        add("\"stroke\":\"" + webColour(*settings.colour) + "\"");
        if (settings.colour->alphaGiven) add("\"stroke-opacity\":" + opacityText(settings.colour->alpha));
    }
    if (settings.width != 0) add("\"stroke-width\":" + integerText(settings.width));
    head_ += R"({"type":"Feature","properties":{)" + properties +
             R"(},"geometry":{"type":"LineString","coordinates":[)" + "\r\n";
}

void GeoJsonLineDocument::writeHeader(TextOutput& result) const {
    first_ = true;
    result.write(head_);
}

void GeoJsonLineDocument::writeRecord(TextOutput& result, const numbers::SourceRecord& record) const {
    char* p = result.reserve(recordRoom(16));
    if (!first_) p = appendLiteral(p, ",\r\n");
    first_ = false;
    *p++ = '[';
    p = putPosition(p, record, heights_);
    *p++ = ']';
    result.commit(p);
}

void GeoJsonLineDocument::writeFooter(TextOutput& result) const {
    result.write("\r\n]}}\r\n]}\r\n");
}

}  // namespace documents

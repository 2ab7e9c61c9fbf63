#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "documents/document_settings.h"
#include "documents/text_output.h"
#include "numbers/number_text.h"
#include "numbers/record_texts.h"
#include "numbers/source_record.h"
#include "documents/row_texts.h"

namespace documents {

// Room for what one record of the KML documents forms in place: a
// placemark's fixed text with a style and heights (164 bytes), its id (at
// most 11) and three six-decimal numbers (at most 44 each below 10^36, fewer
// in the scientific form above, and up to 3 bytes written past the last) come
// to 310, within 128 bytes and the full room of three numbers.
inline constexpr int kRecordTextCapacity = 128 + 3 * numbers::kNumberTextCapacity;
static_assert(kRecordTextCapacity <= int(TextOutput::kMostReserved), "a record is formed in one reserve");

// Room for a record whose fixed text is `literal` bytes besides its numbers.
inline constexpr std::size_t recordRoom(std::size_t literal) {
    return literal + 3 * numbers::kNumberTextCapacity;
}

// Copies a literal into a record's buffer and returns the end.
template <std::size_t N>
char* appendLiteral(char* out, const char (&literal)[N]) {
    std::memcpy(out, literal, N - 1);
    return out + (N - 1);
}

inline char* appendText(char* out, const std::string& text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// What a program's document contributes: a head once, a part per record in
// list order, a tail once. A writer keeps no state beyond what it worked out
// from its settings, except where a format separates its records (GeoJSON's
// commas): that writer then writes one document at a time.
class DocumentWriter {
public:
    virtual ~DocumentWriter() = default;
    virtual void writeHeader(TextOutput& result) const = 0;
    virtual void writeRecord(TextOutput& result, const numbers::SourceRecord& record) const = 0;
    // A record of a delimited list, with its texts: its name and the other
    // columns, where the format has room for them (a line's vertices have
    // none in KML and GeoJSON, and are written as writeRecord writes them).
    virtual void writeRow(TextOutput& result, const numbers::SourceRecord& record,
                          const numbers::RecordTexts&) const {
        writeRecord(result, record);
    }
    virtual void writeFooter(TextOutput& result) const = 0;
};

// One placemark with a point per record, named after the record's id. With
// a colour, one shared style colours every placemark's icon.
class PlacemarkDocument final : public DocumentWriter {
public:
    PlacemarkDocument() = default;
    explicit PlacemarkDocument(const DocumentSettings& settings);
    void writeHeader(TextOutput& result) const override;
    void writeRecord(TextOutput& result, const numbers::SourceRecord& record) const override;
    void writeRow(TextOutput& result, const numbers::SourceRecord& record,
                  const numbers::RecordTexts& texts) const override;
    void writeFooter(TextOutput& result) const override;

private:
    // A literal of the usual row's placemark, made once per document, with
    // room after it: copied sixteen bytes at a time into a record's room.
    struct PaddedText {
        std::string bytes;  // the text and at least 15 bytes more
        std::size_t size = 0;
    };
    static PaddedText padded(const std::string& text);
    // writeRecord for every record: settings, ids and coordinates of every kind.
    void writeAnyRecord(TextOutput& result, const numbers::SourceRecord& record) const;
    // The placemark's Point and its end, formed in place in a record's room.
    char* putPoint(char* p, const numbers::SourceRecord& record) const;

    std::string head_;     // the document's name and style, when given
    bool styled_ = false;  // every placemark names the shared style
    bool heights_ = false;
    bool plain_ = true;    // neither: the placemark as it always was
    RowTexts rows_;        // a delimited list's columns
    // Around each column's value in ExtendedData: before it its Data's start
    // (the first's after the ExtendedData's start), after it its Data's end
    // (the last's with the ExtendedData's end).
    std::vector<PaddedText> dataOpen_;
    std::vector<PaddedText> dataClose_;
    std::size_t dataRoom_ = 0;  // the bytes of all of them
};

// One placemark whose line string has a vertex per record.
class LineStringDocument final : public DocumentWriter {
public:
    LineStringDocument() : LineStringDocument(DocumentSettings{}) {}
    explicit LineStringDocument(const DocumentSettings& settings);
    void writeHeader(TextOutput& result) const override;
    void writeRecord(TextOutput& result, const numbers::SourceRecord& record) const override;
    void writeFooter(TextOutput& result) const override;

private:
    // writeRecord for every record: heights and coordinates of every kind.
    void writeAnyRecord(TextOutput& result, const numbers::SourceRecord& record) const;

    std::string documentHead_;   // the document's name and the line's style
    std::string placemarkHead_;  // the placemark's name and style, the altitude mode
    bool heights_ = false;
};

// GeoJSON (RFC 7946): a FeatureCollection of Point features, each with the
// record's id as its "name" property.
class GeoJsonPointsDocument final : public DocumentWriter {
public:
    explicit GeoJsonPointsDocument(const DocumentSettings& settings);
    void writeHeader(TextOutput& result) const override;
    void writeRecord(TextOutput& result, const numbers::SourceRecord& record) const override;
    void writeRow(TextOutput& result, const numbers::SourceRecord& record,
                  const numbers::RecordTexts& texts) const override;
    void writeFooter(TextOutput& result) const override;

private:
    void startFeature(TextOutput& result) const;
    std::string head_;
    std::string style_;  // the properties after the name, with their comma
    bool heights_ = false;
    mutable bool first_ = true;  // no comma before the first feature
    RowTexts rows_;
};

// GeoJSON: a FeatureCollection of one LineString feature through the records.
class GeoJsonLineDocument final : public DocumentWriter {
public:
    explicit GeoJsonLineDocument(const DocumentSettings& settings);
    void writeHeader(TextOutput& result) const override;
    void writeRecord(TextOutput& result, const numbers::SourceRecord& record) const override;
    void writeFooter(TextOutput& result) const override;

private:
    std::string head_;
    bool heights_ = false;
    mutable bool first_ = true;  // no comma before the first position
};

// GPX 1.1: a waypoint per record, named after its id.
class GpxPointsDocument final : public DocumentWriter {
public:
    explicit GpxPointsDocument(const DocumentSettings& settings);
    void writeHeader(TextOutput& result) const override;
    void writeRecord(TextOutput& result, const numbers::SourceRecord& record) const override;
    void writeRow(TextOutput& result, const numbers::SourceRecord& record,
                  const numbers::RecordTexts& texts) const override;
    void writeFooter(TextOutput& result) const override;

private:
    std::string head_;
    bool heights_ = false;
    RowTexts rows_;
};

// GPX 1.1: one track of one segment, a track point per record; a
// delimited list's names and columns go with each track point.
class GpxTrackDocument final : public DocumentWriter {
public:
    explicit GpxTrackDocument(const DocumentSettings& settings);
    void writeHeader(TextOutput& result) const override;
    void writeRecord(TextOutput& result, const numbers::SourceRecord& record) const override;
    void writeRow(TextOutput& result, const numbers::SourceRecord& record,
                  const numbers::RecordTexts& texts) const override;
    void writeFooter(TextOutput& result) const override;

private:
    std::string head_;
    bool heights_ = false;
    RowTexts rows_;
};

// The writer of `shape` in `format`, as the table of formats names it
// (formats.h; KMZ's is KML's: the packing is the output's).
std::unique_ptr<DocumentWriter> makeDocumentWriter(DocumentShape shape, DocumentFormat format,
                                                   const DocumentSettings& settings);

}  // namespace documents

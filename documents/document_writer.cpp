/*
 * Chooses the writer class by shape and format and builds a new one from the settings, owned by
 * the caller.
 */
#include "documents/document_writer.h"

namespace documents {

std::unique_ptr<DocumentWriter> makeDocumentWriter(DocumentShape shape, DocumentFormat format,
                                                   const DocumentSettings& settings) {
    const bool line = shape == DocumentShape::Line;
    switch (format) {
    case DocumentFormat::GeoJson:
        if (line) return std::make_unique<GeoJsonLineDocument>(settings);
        return std::make_unique<GeoJsonPointsDocument>(settings);
    case DocumentFormat::Gpx:
        if (line) return std::make_unique<GpxTrackDocument>(settings);
        return std::make_unique<GpxPointsDocument>(settings);
    // Both leave the switch for the KML returns below it, which a format without a case of its own
    // would reach too.
    case DocumentFormat::Kml:
    case DocumentFormat::Kmz:
        break;
    }
    if (line) return std::make_unique<LineStringDocument>(settings);
    return std::make_unique<PlacemarkDocument>(settings);
}

}  // namespace documents

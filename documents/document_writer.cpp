/*
 * Turns a shape and a format into a writer the caller owns, through the format's entry of makers.
 */
#include "documents/document_writer.h"

#include "documents/formats.h"

namespace documents {

std::unique_ptr<DocumentWriter> makeDocumentWriter(DocumentShape shape, DocumentFormat format,
                                                   const DocumentSettings& settings) {
    const FormatFacts& facts = factsOf(format);
    // Any shape but Line gets the points maker, so a new shape needs its own case here.
    return shape == DocumentShape::Line ? facts.line(settings) : facts.points(settings);
}

}  // namespace documents

// tracesmith: one KML line string through all records of a coordinate list.
#include "convert/conversion_run.h"
#include "kml/document_writer.h"

int main() {
    const kml::LineStringDocument document;
    convert::run(document, U"Брой върхове: ");
}

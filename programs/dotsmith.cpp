// dotsmith: a KML placemark with a point for every record of a coordinate list.
#include "convert/conversion_run.h"
#include "kml/document_writer.h"

int main() {
    const kml::PlacemarkDocument document;
    convert::run(document, U"Брой точки: ");
}

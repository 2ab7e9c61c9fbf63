// dotsmith: a KML placemark with a point for every record of a coordinate list.
#include "run/conversion_run.h"
#include "kml/document_writer.h"

int main(int argc, char** argv) {
    const kml::PlacemarkDocument document;
    run::runProgram(argc, argv, document, U"Брой точки: ");
}

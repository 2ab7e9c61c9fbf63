// tracesmith: one KML line string through all records of a coordinate list.
#include "run/conversion_run.h"
#include "kml/document_writer.h"

int main(int argc, char** argv) {
    const kml::LineStringDocument document;
    run::runProgram(argc, argv, document, U"Брой върхове: ");
}

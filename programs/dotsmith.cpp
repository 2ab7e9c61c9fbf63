// dotsmith: a KML placemark with a point for every record of a coordinate list.
#include "dialogue/conversion_run.h"
#include "documents/document_writer.h"

int main(int argc, char** argv) {
    const documents::PlacemarkDocument document;
    dialogue::runProgram(argc, argv, document, U"Брой точки: ");
}

// tracesmith: one KML line string through all records of a coordinate list.
#include "dialogue/conversion_run.h"
#include "documents/document_writer.h"

int main(int argc, char** argv) {
    const documents::LineStringDocument document;
    dialogue::runProgram(argc, argv, document, U"Брой върхове: ");
}

// tracesmith: one KML line string through all records of a coordinate list.
#include "documents/document_writer.h"
#include "programs/start.h"

int main(int argc, char** argv) {
    const documents::LineStringDocument document;
    programs::start(argc, argv,
                    {.name = "tracesmith",
                     .document = document,
                     .countLabel = U"Брой върхове: ",
                     .draws = run::Program::Draws::LineThroughRecords,
                     .needsTwoPoints = true});
}

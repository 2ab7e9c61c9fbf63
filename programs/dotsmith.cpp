// dotsmith: a KML placemark with a point for every record of a coordinate list.
#include "documents/document_writer.h"
#include "programs/start.h"

int main(int argc, char** argv) {
    const documents::PlacemarkDocument document;
    programs::start(argc, argv,
                    {.name = "dotsmith",
                     .document = document,
                     .countLabel = U"Брой точки: ",
                     .draws = run::Program::Draws::PointPerRecord,
                     .needsTwoPoints = false});
}

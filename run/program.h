#pragma once
// What a program is, as each hands itself to the run: the two programs differ
// in nothing else. Below the run they are told apart only by the shape of
// their document (a point per record, or one line through the records),
// which is also how a GPX document names the program that made it.

#include <string_view>

#include "documents/document_settings.h"
#include "documents/document_writer.h"

namespace run {

struct Program {
    // What the document draws of the records, as the help tells it.
    enum class Draws { PointPerRecord, LineThroughRecords };

    // How it names itself in its messages, usage and help: "dotsmith".
    std::string_view name;
    // The document it makes of a list.
    const documents::DocumentWriter& document;
    // The dialogue's words in front of the running count.
    std::u32string_view countLabel;
    Draws draws;
    // A line needs two points: the command line warns of a list with fewer.
    bool needsTwoPoints;
};

// The shape of the program's document in any format.
inline documents::DocumentShape shapeOf(const Program& program) {
    return program.draws == Program::Draws::LineThroughRecords ? documents::DocumentShape::Line
                                                                : documents::DocumentShape::Points;
}

}  // namespace run

#pragma once
// The one document that must never be written: the list being read.

#include <string>

#include "source/open_list.h"
#include "source/source_reader.h"

namespace run {

// Refuses, with error 5 at the result-is-source site, a document that is the
// open list itself through whatever name or link; creating it would empty
// the list before it is read. An empty name stands for standard output.
// Character devices are read and written independently, so they may be both.
// The dialogue and the command line both ask this before creating anything.
void refuseDocumentThatIsList(const source::OpenList& list, const std::string& documentName);

}  // namespace run

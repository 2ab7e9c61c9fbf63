#pragma once
// The documents of a command's lists, worked out before anything is opened:
// which name each document has, which ones stand for a descriptor the
// program was given, and whether two lists would clash (read one stream,
// write one file, or one write the other).

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "command_line/command_line.h"

namespace command_line {

struct PlannedList {
    std::string list;      // as given
    std::string document;  // -o's name, the name beside the list, or "-" for standard output
    // Named by a descriptor (/dev/fd/N) the program was not started with:
    // it does not exist, whatever the program opens under that number later.
    bool listMissing = false;
    bool documentMissing = false;
    bool listIsStandardInput = false;  // "-", or a name for descriptor 0
};

// The lists in order with their documents, or the clash that makes the
// command unusable: two lists that read one stream, two lists whose
// documents are one file (or both standard output), a document that is
// another list of the command, a document named after its list that is a
// device. A list that is its own document is left to
// the conversion, which refuses it as such.
std::variant<UsageError, std::vector<PlannedList>> planDocuments(const ConversionRequest& request);

}  // namespace command_line

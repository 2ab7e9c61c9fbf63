#pragma once
// The road of one list, the same in both modes: the list opened, a document
// that is the list refused, the document staged or written straight, the
// records converted, the list closed and the document finished, and, when a
// failure lies in the list's contents, its place named. The modes choose the
// names (typed into the console window, or given as arguments), show or
// report what happens, and wait in their own way; everything between is here.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "documents/byte_sink.h"
#include "documents/document_settings.h"
#include "os/waiting.h"
#include "run/convert_list.h"
#include "run/program.h"
#include "source/byte_supplier.h"
#include "source/delimited_reader.h"
#include "source/token_place.h"

namespace run {

// Where a list is read from, as the mode names it.
struct ListSource {
    enum class From {
        File,           // the name, as given
        StandardInput,
        Supplier,       // the bytes of `supplier` (the list typed into the console window)
        Nowhere,        // a name that leads to no list: fails as a list not found
    };
    From from = From::StandardInput;
    std::string name;
    std::unique_ptr<source::ByteSupplier> supplier;
    // Read as delimited text by these rules; none: the plain list.
    std::optional<source::DelimitedRules> delimited = std::nullopt;

    static ListSource file(std::string name) { return {From::File, std::move(name), nullptr}; }
    static ListSource standardInput() { return {From::StandardInput, {}, nullptr}; }
    static ListSource supplied(std::unique_ptr<source::ByteSupplier> supplier) {
        return {From::Supplier, {}, std::move(supplier)};
    }
    // `name` empty: the failure names no file.
    static ListSource nowhere(std::string name) { return {From::Nowhere, std::move(name), nullptr}; }
};

// Where the document goes, as the mode names it.
struct DocumentDestination {
    enum class To {
        File,            // the name, as given: a file, a device, a FIFO, /dev/fd/N
        StandardOutput,
        Sink,            // the bytes to `sink` (the document shown in the console window)
        Nowhere,         // a name that leads nowhere: fails as a document that cannot be created
    };
    To to = To::StandardOutput;
    std::string name;
    std::unique_ptr<documents::ByteSink> sink;

    static DocumentDestination file(std::string name) { return {To::File, std::move(name), nullptr}; }
    static DocumentDestination standardOutput() { return {To::StandardOutput, {}, nullptr}; }
    static DocumentDestination shownIn(std::unique_ptr<documents::ByteSink> sink) {
        return {To::Sink, {}, std::move(sink)};
    }
    // `name` empty: the failure names no file.
    static DocumentDestination nowhere(std::string name) { return {To::Nowhere, std::move(name), nullptr}; }
};

// How a run makes and writes its documents, settled by the mode before the
// first list.
struct RunSettings {
    // The document's format and what it carries. None: the program's own
    // document (Program::document), as the dialogue writes it.
    std::optional<documents::DocumentFormat> format;
    documents::DocumentSettings document;
    // Staged: a new file put in place at the end, so that the document is
    // complete or absent (run/staged_document.h). Straight: the name is
    // created or emptied at once and written as the records go, as the
    // dialogue always has.
    enum class Writing { Straight, Staged };
    Writing writing = Writing::Straight;
    // Where the list's and the document's waits go (a pipe, a FIFO, a slow
    // device) and where a stop ends the run; it outlives the road, since the
    // document's last writes on the way out of a failure wait through it.
    os::Waiting* waiting = nullptr;
    // A delimited list's column whose values pick the points' colours, by
    // its name (either case of ASCII letters alike).
    std::optional<std::string> colourBy = std::nullopt;
};

// What the mode says on the road of a list, asked as the road comes to
// each, in this order; any of them may end the run with one of
// errors::RunEnd. The dialogue asks its user at each turn; the command line
// decided everything before and hands it over.
class ModeChoices {
public:
    virtual ~ModeChoices() = default;
    // Where the list comes from; asked first.
    virtual ListSource listSource() = 0;
    // Where the document goes; asked once the list is open.
    virtual DocumentDestination documentDestination() = 0;
    // How the records are read; asked once the document is open too.
    virtual ListRules listRules() = 0;
    // A failure in the list's contents is leaving the road: the token being
    // read (for a list that ends inside a record, where it ended). Told
    // before the failure goes on up, the document already taken back.
    virtual void failedInList(const source::TokenPlace& /*place*/) {}
    // A delimited list's header that names no coordinate columns: its cells,
    // quoted, for the failure to list them. Told before failedInList.
    virtual void failedInHeader(const std::string& /*cells*/) {}
};

// The whole road of one list; returns the count of records converted (the
// dialogue's 32-bit count, which wraps). Failures leave as errors::RunError,
// stops as the mode's stop; a staged document is then removed and a document
// written straight holds the whole blocks formed before the end.
std::int32_t convertOneList(const Program& program, const RunSettings& settings, ModeChoices& mode,
                            ConversionObserver& observer);

}  // namespace run

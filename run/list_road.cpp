#include "run/list_road.h"

#include <cctype>
#include <string_view>

#include "documents/document_writer.h"
#include "errors/exit_codes.h"
#include "documents/formats.h"
#include "documents/text_output.h"
#include "errors/run_error.h"
#include "os/system_errors.h"
#include "run/document_is_list.h"
#include "run/list_place.h"
#include "run/staged_document.h"
#include "source/source_reader.h"

namespace run {
namespace {

using errors::FailSite;

// The one place where a list's reader is chosen and opened: the plain
// reader, or for delimited text its own (the same calls).
template <typename Reader>
void openList(Reader& list, ListSource source, os::Waiting* waiting) {
    using From = ListSource::From;
    switch (source.from) {
    case From::File: list.open(source.name, waiting); return;
    case From::StandardInput: list.open(std::string(), waiting); return;
    case From::Supplier: list.openSupplier(std::move(source.supplier)); return;
    case From::Nowhere:
        errors::failSystem(os::kErrorNotFound, source.name.empty() ? nullptr : source.name.c_str(),
                           FailSite::SourceOpen);
    }
}

// The document on its way: staged as a new file, or written straight.
class Document {
public:
    explicit Document(const RunSettings& settings) : settings_(settings) {
        if (!settings.format) return;  // the program's own KML document
        if (const auto packing = documents::factsOf(*settings.format).packing) output_.packWith(packing);
    }

    // Refuses a document that is the open list, then creates it.
    void create(DocumentDestination destination, const source::OpenList& list) {
        using To = DocumentDestination::To;
        switch (destination.to) {
        case To::Nowhere:
            errors::failSystem(os::kErrorNotFound, destination.name.empty() ? nullptr : destination.name.c_str(),
                               FailSite::ResultCreate);
        case To::Sink: output_.createOn(std::move(destination.sink)); return;
        case To::File:
        case To::StandardOutput: break;
        }
        refuseDocumentThatIsList(list, destination.name);
        if (settings_.writing == RunSettings::Writing::Staged)
            staged_.create(output_, destination.name, settings_.waiting, &list);
        else
            output_.create(destination.name, settings_.waiting);
    }

    documents::TextOutput& output() { return output_; }

    // After the tail: a staged document is put in place, unless a stop has
    // been asked for by now, which leaves it absent.
    void finish() {
        if (staged_.staged() && settings_.waiting) settings_.waiting->between();
        staged_.finish(output_);
    }

private:
    const RunSettings& settings_;
    // Declared before the output, which on the way out of a failure writes
    // its last whole blocks to the staged file before that is removed.
    StagedDocument staged_;
    documents::TextOutput output_;
};

// ASCII letters of either case alike.
bool sameFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// A delimited list's document settings once its columns are known: its
// heights, its columns, the one that picks the colours.
documents::DocumentSettings rowSettings(const Program& program, const RunSettings& settings,
                                        source::DelimitedReader& list) {
    documents::DocumentSettings document = settings.document;
    document.heights = list.heights();
    documents::CarriedColumns& columns = document.columns;
    columns.rows = true;
    for (const source::CarriedColumn& column : list.carried()) {
        if (column.role == source::ColumnRole::Description) columns.description = int(columns.names.size());
        if (column.role == source::ColumnRole::Code) columns.code = int(columns.names.size());
        columns.names.push_back(column.name);
    }
    if (settings.colourBy && shapeOf(program) == documents::DocumentShape::Points) {
        for (std::size_t i = 0; i < columns.names.size() && columns.colourBy < 0; ++i)
            if (sameFolded(columns.names[i], *settings.colourBy)) columns.colourBy = int(i);
        if (columns.colourBy < 0) {
            list.blameRecord(source::DelimitedReader::RecordPlace{1, 0});
            errors::fail(errors::kExitUsage, FailSite::SourceColourColumn);
        }
    }
    return document;
}

// The road of a delimited list: its columns are read before the document is
// made, which carries them.
std::int32_t convertDelimited(const Program& program, const RunSettings& settings, ModeChoices& mode,
                              ConversionObserver& observer, ListSource source) {
    source::DelimitedReader list;
    try {
        const source::DelimitedRules rules = *source.delimited;
        openList(list, std::move(source), settings.waiting);
        list.start(rules);
        const documents::DocumentSettings carried = rowSettings(program, settings, list);
        const auto writer = documents::makeDocumentWriter(shapeOf(program), settings.format.value_or(documents::DocumentFormat::Kml), carried);
        Document document(settings);
        document.create(mode.documentDestination(), list);
        // The reader puts the values in the system's order and reads the
        // heights its columns hold.
        ListRules listRules = mode.listRules();
        listRules.swapAxes = false;
        listRules.heights = list.heights();
        const std::int32_t count = convertRows(list, listRules, document.output(), *writer, observer);
        list.close();
        document.finish();
        return count;
    } catch (const errors::RunError& error) {
        if (error.site == FailSite::SourceHeader) mode.failedInHeader(list.headerCells());
        if (failedInTheList(error.site)) mode.failedInList(list.lastTokenPlace());
        throw;
    }
}

}  // namespace

std::int32_t convertOneList(const Program& program, const RunSettings& settings, ModeChoices& mode,
                            ConversionObserver& observer) {
    ListSource source = mode.listSource();
    if (source.delimited) return convertDelimited(program, settings, mode, observer, std::move(source));
    const std::unique_ptr<documents::DocumentWriter> made =
        settings.format ? documents::makeDocumentWriter(shapeOf(program), *settings.format, settings.document)
                        : nullptr;
    const documents::DocumentWriter& writer = made ? *made : program.document;
    source::SourceReader list;
    try {
        openList(list, std::move(source), settings.waiting);
        Document document(settings);
        document.create(mode.documentDestination(), list);
        const std::int32_t count = convertList(list, mode.listRules(), document.output(), writer, observer);
        list.close();
        document.finish();
        return count;
    } catch (const errors::RunError& error) {
        if (failedInTheList(error.site)) mode.failedInList(list.lastTokenPlace());
        throw;
    }
}

}  // namespace run

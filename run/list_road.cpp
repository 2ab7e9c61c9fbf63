#include "run/list_road.h"

#include "documents/document_writer.h"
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

// The one place where a list's reader is chosen and opened; every list is
// read by the plain reader.
void openList(source::SourceReader& list, ListSource source, os::Waiting* waiting) {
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
    void create(DocumentDestination destination, const source::SourceReader& list) {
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

}  // namespace

std::int32_t convertOneList(const Program& program, const RunSettings& settings, ModeChoices& mode,
                            ConversionObserver& observer) {
    const std::unique_ptr<documents::DocumentWriter> made =
        settings.format ? documents::makeDocumentWriter(shapeOf(program), *settings.format, settings.document)
                        : nullptr;
    const documents::DocumentWriter& writer = made ? *made : program.document;
    source::SourceReader list;
    try {
        openList(list, mode.listSource(), settings.waiting);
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

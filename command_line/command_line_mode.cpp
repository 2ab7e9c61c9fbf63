#include "command_line/command_line_mode.h"

#include <cctype>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "command_line/command_line.h"
#include "command_line/command_line_text.h"
#include "command_line/document_plan.h"
#include "command_line/error_line.h"
#include "command_line/list_warnings.h"
#include "command_line/locale_text.h"
#include "command_line/messages.h"
#include "command_line/progress_line.h"
#include "crs/reference_system.h"
#include "documents/document_settings.h"
#include "documents/kmz_packing.h"
#include "documents/text_output.h"
#include "errors/run_error.h"
#include "os/files.h"
#include "os/program_file.h"
#include "os/standard_streams.h"
#include "os/stop.h"
#include "os/system_errors.h"
#include "os/write_all.h"
#include "run/convert_list.h"
#include "run/document_is_list.h"
#include "run/list_place.h"
#include "run/staged_document.h"
#include "run/stop_waiting.h"
#include "source/source_reader.h"

namespace command_line {
namespace {

using errors::FailSite;

// --- stops -----------------------------------------------------------------

// SIGINT, SIGTERM and a hang-up leave the program's one stop note, which the
// run acts on between records, at each block of the list, in every wait on a
// pipe (run/stop_waiting.h) and before a document is put in place; it then
// unwinds as errors::Stopped like a failure, so the document's new file is
// removed on the way out.

// As the dialogue ends after a break.
constexpr int kStoppedCode = 255;

void stopIfAsked() {
    if (os::stopNoted() != os::Stop::None) throw errors::Stopped();
}

// --- one list --------------------------------------------------------------

// The list's size when it is a file, for the share read; 0 when unknown.
std::uint64_t listSize(const std::string& name) {
    os::FileFacts facts;
    const int error = name == kStandardStream ? os::factsOf(os::kStandardInput, facts) : os::factsOfName(name, true, facts);
    return error == 0 && facts.kind == os::FileKind::Regular ? facts.size : 0;
}

// The list being read, by the plain reader or the delimited one.
struct ListInView {
    source::SourceReader* plain = nullptr;
    source::DelimitedReader* rows = nullptr;
    std::uint64_t bytesTaken() const { return plain ? plain->bytesTaken() : rows->bytesTaken(); }
    source::TokenPlace lastTokenPlace() const { return plain ? plain->lastTokenPlace() : rows->lastTokenPlace(); }
};

// After each record: the progress line, the warnings, and a stop asked for.
class CommandLineObserver final : public run::ConversionObserver {
public:
    CommandLineObserver(const ListInView& list, const run::ListRules& rules, ProgressLine& progress,
                        ListWarnings& warnings, std::string& whyNotTransformed)
        : list_(list), rules_(rules), progress_(progress), warnings_(warnings), reason_(whyNotTransformed) {}
    // A delimited list's columns are its header's or the plain order, and
    // no form can be mistaken: the first lines' advice is the plain list's.
    void started() override {
        if (list_.plain)
            warnings_.firstLines(list_.plain->firstLines(), rules_.form, rules_.heights,
                                 rules_.system == nullptr || rules_.system->kind() == crs::SystemKind::Geographic);
    }
    void converted(std::int32_t, const numbers::SourceRecord& record, std::uint64_t line) override {
        ++records_;
        warnings_.recordRead(record, line);
        progress_.recordDone(records_, list_.bytesTaken());
        stopIfAsked();
    }
    void notTransformed(const numbers::SourceRecord&, const std::string& reason) override { reason_ = reason; }
    void outsideArea(const numbers::SourceRecord& record, std::uint64_t line) override {
        warnings_.outsideArea(record, line);
    }
    std::uint64_t records() const { return records_; }

private:
    const ListInView& list_;
    const run::ListRules& rules_;
    ProgressLine& progress_;
    ListWarnings& warnings_;
    std::uint64_t records_ = 0;  // not the dialogue's 32-bit count: it wraps
    std::string& reason_;        // kept for the error line, which outlives the observer
};

// How the list and the document wait here: for their descriptor and a stop
// (run::StopWaiting), and, while a progress line is shown, for the moment
// its next redraw is due, so that the line keeps its count and share current
// while the list is silent or the reader of the document slow.
class CommandLineWaiting final : public run::StopWaiting {
public:
    CommandLineWaiting(ProgressLine& progress, const ListInView& list)
        : progress_(progress), list_(list) {}
    // The records counted from here on; before, the line shows none.
    void countFrom(const CommandLineObserver& observer) { observer_ = &observer; }

protected:
    void look() override {
        StopWaiting::look();
        progress_.tick(observer_ != nullptr ? observer_->records() : 0, list_.bytesTaken());
    }
    int lookEveryMs() const override { return progress_.millisecondsUntilDue(); }

private:
    ProgressLine& progress_;
    const ListInView& list_;
    const CommandLineObserver* observer_ = nullptr;
};

struct Batch {
    const ConversionRequest& request;
    const std::vector<PlannedList>& lists;
    const documents::DocumentSettings& settings;
    const run::ListRules& rules;
    const run::Program& program;
    bool progressShown;
    // The system named, even when it is the documents' own and rules.system
    // is null: a delimited list's columns follow its axes.
    const crs::ReferenceSystem* system = nullptr;
};

documents::DocumentShape shapeOf(const run::Program& program) {
    return program.draws == run::Program::Draws::LineThroughRecords ? documents::DocumentShape::Line
                                                                     : documents::DocumentShape::Points;
}

// A plain list that fails at its first record on a name that is no id (a
// header's, a point's), or on numbers with a comma or a semicolon among
// them (a spreadsheet's cells, a decimal comma): delimited text, surely.
bool looksDelimited(const errors::RunError& error, const source::TokenPlace& place) {
    if (error.site == FailSite::SourceInteger) return true;
    if (error.site != FailSite::SourceReal) return false;
    const std::string_view token = place.bytes();
    if (source::roleNamed(token) != source::ColumnRole::Other) return true;
    return token.find_first_of(",;") != std::string_view::npos &&
           token.find_first_not_of("0123456789+-.,;eE") == std::string_view::npos;
}

// ASCII letters of either case alike.
bool sameFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// How a delimited list is read: the options, and the system's axes.
source::DelimitedRules delimitedRules(const Batch& batch) {
    source::DelimitedRules rules;
    rules.separator = batch.request.separator;
    rules.columns = batch.request.columns;
    rules.decimalComma = batch.request.decimalComma;
    rules.heights = batch.request.heights;
    rules.angles = batch.system == nullptr || batch.system->kind() == crs::SystemKind::Geographic;
    rules.northFirst = batch.system == nullptr || batch.system->firstAxisIsNorth();
    rules.swapAxes = batch.request.swapAxes;
    rules.decoder = listTextFromLocale;
    return rules;
}

// The documents' settings for a delimited list once its columns are known:
// its heights, its columns, the one that picks the colours. Nothing when
// --color-by names none of its columns.
std::optional<documents::DocumentSettings> rowSettings(const Batch& batch, const source::DelimitedReader& list) {
    documents::DocumentSettings settings = batch.settings;
    settings.heights = list.heights();
    documents::CarriedColumns& columns = settings.columns;
    columns.rows = true;
    for (const source::CarriedColumn& column : list.carried()) {
        if (column.role == source::ColumnRole::Description) columns.description = int(columns.names.size());
        if (column.role == source::ColumnRole::Code) columns.code = int(columns.names.size());
        columns.names.push_back(column.name);
    }
    if (batch.request.colourBy && shapeOf(batch.program) == documents::DocumentShape::Points) {
        for (std::size_t i = 0; i < columns.names.size() && columns.colourBy < 0; ++i)
            if (sameFolded(columns.names[i], *batch.request.colourBy)) columns.colourBy = int(i);
        if (columns.colourBy < 0) return std::nullopt;
    }
    return settings;
}

// Converts one list into its document; returns 0 or the failure's code after
// the error line. A stop goes on up as errors::Stopped.
int convertOne(const Batch& batch, const PlannedList& planned) {
    const std::string& listName = planned.list;
    const std::string& documentName = planned.document;
    const documents::DocumentFormat format = formatFor(batch.request, documentName);
    const bool delimited = readsDelimited(batch.request, listName);
    std::unique_ptr<documents::DocumentWriter> document;
    if (!delimited) document = documents::makeDocumentWriter(shapeOf(batch.program), format, batch.settings);
    ProgressLine progress(batch.progressShown, batch.program.name, listName, listSize(listName));
    source::SourceReader plainList;
    source::DelimitedReader rowList;
    const ListInView view{delimited ? nullptr : &plainList, delimited ? &rowList : nullptr};
    source::OpenList& list = delimited ? static_cast<source::OpenList&>(rowList) : plainList;
    CommandLineWaiting waiting(progress, view);
    std::string whyNotTransformed;
    run::ListRules rules = batch.rules;
    const CommandLineObserver* recordsOf = nullptr;
    try {
        stopIfAsked();
        // An empty name is no name at all: it must not mean a standard stream.
        if (listName.empty()) errors::failSystem(os::kErrorNotFound, nullptr, FailSite::SourceOpen);
        // A descriptor the program was not given is not there, whatever the
        // program itself opened under its number since.
        if (planned.listMissing) errors::failSystem(os::kErrorNotFound, listName.c_str(), FailSite::SourceOpen);
        const std::string openedName = planned.listIsStandardInput ? std::string() : listName;
        if (delimited)
            rowList.open(openedName, &waiting);
        else
            plainList.open(openedName, &waiting);
        if (documentName.empty()) errors::failSystem(os::kErrorNotFound, nullptr, FailSite::ResultCreate);
        if (planned.documentMissing) errors::failSystem(os::kErrorNotFound, documentName.c_str(), FailSite::ResultCreate);
        const std::string outputName = documentName == kStandardStream ? std::string() : documentName;
        run::refuseDocumentThatIsList(list, outputName);
        if (delimited) {
            rowList.start(delimitedRules(batch));
            const std::optional<documents::DocumentSettings> settings = rowSettings(batch, rowList);
            if (!settings) {
                os::writeStandardError(usageErrorText(
                    batch.program, UsageError{UsageError::Problem::NoColourColumn, *batch.request.colourBy,
                                              run::escapedName(listName)}));
                return kUsageCode;
            }
            document = documents::makeDocumentWriter(shapeOf(batch.program), format, *settings);
            // The reader puts the values in the system's order, and reads
            // the heights its columns hold.
            rules.swapAxes = false;
            rules.heights = rowList.heights();
        }

        ListWarnings warnings(!batch.request.quiet, batch.program.name, listName, progress);
        if (batch.rules.system) warnings.transformedFrom(*batch.rules.system);
        CommandLineObserver observer(view, rules, progress, warnings, whyNotTransformed);
        waiting.countFrom(observer);
        recordsOf = &observer;
        {
            run::StagedDocument staged;
            documents::TextOutput output;
            if (format == documents::DocumentFormat::Kmz) output.packWith(documents::packAsKmz);
            staged.create(output, outputName, &waiting, &list);
            if (delimited) {
                run::convertRows(rowList, rules, output, *document, observer);
                rowList.close();
            } else {
                run::convertList(plainList, rules, output, *document, observer);
                plainList.close();
            }
            stopIfAsked();
            staged.finish(output);
        }
        warnings.listEnded(observer.records(), batch.program.needsTwoPoints);
        return 0;
    } catch (const errors::RunError& error) {
        progress.clear();
        const std::uint64_t observerRecords = recordsOf ? recordsOf->records() : 0;
        FailureDetail detail{listName, documentName, std::nullopt};
        if (run::failedInTheList(error.site)) detail.place = view.lastTokenPlace();
        if (error.site == FailSite::SourceHeader) detail.header = rowList.headerCells();
        detail.tryDelimited = !delimited && detail.place && observerRecords == 0 && looksDelimited(error, *detail.place);
        if (error.site == FailSite::SourceTransform && batch.rules.system) {
            detail.system = batch.rules.system->definition();
            detail.why = whyNotTransformed;
        }
        os::writeStandardError(errorLine(batch.program.name, error, detail) + "\n");
        return error.code;
    }
}

// --- the whole run ---------------------------------------------------------

// Help and version go to standard output; a failure to write them is the
// system's error number, as for a document.
int writeStandardOutput(const run::Program& program, const std::string& text) {
    const int error = os::writeAll(os::kStandardOutput, text.data(), text.size());
    if (error == 0) return 0;
    const errors::RunError failure{errors::systemErrorCode(error, nullptr), FailSite::ResultWrite, error};
    os::writeStandardError(errorLine(program.name, failure, FailureDetail{{}, kStandardStream, std::nullopt}) + "\n");
    return failure.code;
}

// The settings of the documents: the name as UTF-8, whatever the locale's
// character set; nothing when --name cannot be taken.
std::optional<documents::DocumentSettings> settingsOf(const ConversionRequest& request) {
    documents::DocumentSettings settings;
    if (request.name) {
        const std::optional<std::string> name = utf8FromLocale(*request.name);
        if (!name) return std::nullopt;
        settings.name = *name;
    }
    settings.colour = request.colour;
    settings.width = request.width;
    settings.heights = request.heights;
    return settings;
}

// Styles that the documents cannot carry change nothing and are said once.
// Every list's document has the same format: several lists take no -o.
void warnOfUnusedStyles(const run::Program& program, const ConversionRequest& request,
                        documents::DocumentFormat format) {
    const std::string name(program.name);
    if (format == documents::DocumentFormat::Gpx) {
        if (request.colour) os::writeStandardError(formatted(tr("%s: GPX has no styles: --color is ignored\n"), name.c_str()));
        if (request.width != 0) os::writeStandardError(formatted(tr("%s: GPX has no styles: --width is ignored\n"), name.c_str()));
        if (request.colourBy) os::writeStandardError(formatted(tr("%s: GPX has no styles: --color-by is ignored\n"), name.c_str()));
        return;
    }
    if (request.width != 0 && shapeOf(program) == documents::DocumentShape::Points)
        os::writeStandardError(formatted(tr("%s: the points have no line: --width is ignored\n"), name.c_str()));
    if (request.colourBy && shapeOf(program) == documents::DocumentShape::Line)
        os::writeStandardError(formatted(tr("%s: the line has one colour: --color-by is ignored\n"), name.c_str()));
}

int convertAll(const Batch& batch) {
    int status = 0;
    try {
        for (const PlannedList& planned : batch.lists) {
            const int code = convertOne(batch, planned);
            if (status == 0) status = code;
        }
    } catch (const errors::Stopped&) {
        return kStoppedCode;
    }
    return status;
}

}  // namespace

int runCommandLine(int argc, char** argv, const run::Program& program) {
    setUpMessages();
    // The arguments as typed: on Windows read in UTF-16, whatever the code
    // page, and handed on as UTF-8.
    const std::vector<std::string> arguments = os::programArguments(argc, argv);
    std::vector<const char*> given;
    for (std::size_t i = 1; i < arguments.size(); ++i) given.push_back(arguments[i].c_str());
    const Command command = parseCommandLine(std::span<const char* const>(given.data(), given.size()));

    if (const auto* usage = std::get_if<UsageError>(&command)) {
        os::writeStandardError(usageErrorText(program, *usage));
        return kUsageCode;
    }
    if (std::holds_alternative<HelpRequest>(command)) return writeStandardOutput(program, helpText(program));
    if (std::holds_alternative<VersionRequest>(command)) return writeStandardOutput(program, versionText(program));

    const ConversionRequest& request = std::get<ConversionRequest>(command);
    // Before anything is opened, so that a descriptor named is one the
    // program was given.
    const auto plan = planDocuments(request);
    if (const auto* clash = std::get_if<UsageError>(&plan)) {
        os::writeStandardError(usageErrorText(program, *clash));
        return kUsageCode;
    }
    const std::optional<documents::DocumentSettings> settings = settingsOf(request);
    if (!settings) {
        os::writeStandardError(usageErrorText(program, UsageError{UsageError::Problem::BadName, "--name"}));
        return kUsageCode;
    }
    const auto& lists = std::get<std::vector<PlannedList>>(plan);
    if (!request.quiet) warnOfUnusedStyles(program, request, formatFor(request, lists.front().document));

    run::ListRules rules{request.form, request.heights, request.swapAxes, nullptr};
    std::unique_ptr<crs::ReferenceSystem> system;
    if (request.crs) {
        // Opened before any list, so that a system that cannot be used is a
        // usage error with nothing opened yet.
        crs::Refusal refusal;
        system = crs::openReferenceSystem(*request.crs, refusal);
        if (!system) {
            const std::string why =
                refusal.noLibrary ? tr("this build has no coordinate systems (PROJ)") : refusal.reason;
            os::writeStandardError(
                usageErrorText(program, UsageError{UsageError::Problem::BadCrs, *request.crs, why}));
            return kUsageCode;
        }
        if (request.form != source::AngleForm::DecimalDegrees && system->kind() != crs::SystemKind::Geographic) {
            os::writeStandardError(
                usageErrorText(program, UsageError{UsageError::Problem::FormNeedsDegrees, *request.crs}));
            return kUsageCode;
        }
        // WGS 84 latitude and longitude are the points as they are: read
        // without the library, the documents are those of the default.
        if (!system->isDocumentSystem()) rules.system = system.get();
    }

    // A document past the file size limit fails as a write with its error
    // number, as in the dialogue. A reader that has gone away ends the
    // program silently by SIGPIPE, as it ends the system's own tools in a
    // pipe (`dotsmith -o - big.txt | head`); where SIGPIPE was ignored at
    // start, the write fails with EPIPE and is reported.
    os::ignoreFileSizeSignal();
    os::catchEndingStops();
    return convertAll(Batch{request, lists, *settings, rules, program, !request.quiet && progressWanted(), system.get()});
}

}  // namespace command_line

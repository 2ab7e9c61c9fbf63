#include "command_line/command_line_mode.h"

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
#include "errors/exit_codes.h"
#include "errors/run_error.h"
#include "os/command_conventions.h"
#include "os/files.h"
#include "os/program_file.h"
#include "os/standard_streams.h"
#include "os/stop.h"
#include "os/write_all.h"
#include "run/list_road.h"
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

// After each record: the progress line, the warnings, and a stop asked for.
class CommandLineObserver final : public run::ConversionObserver {
public:
    CommandLineObserver(const run::ListRules& rules, ProgressLine& progress, ListWarnings& warnings)
        : rules_(rules), progress_(progress), warnings_(warnings) {}
    // The plain list's first lines may be in another form than asked: the
    // advice never names a form the list's system refuses.
    void started(source::SourceReader& list) override {
        list_ = &list;
        warnings_.firstLines(list.firstLines(), rules_.form, rules_.heights,
                             rules_.system == nullptr || rules_.system->kind() == crs::SystemKind::Geographic);
    }
    // A delimited list's columns are its header's or the plain order: no
    // form to mistake.
    void startedRows(source::DelimitedReader& list) override { rows_ = &list; }
    void converted(std::int32_t, const numbers::SourceRecord& record, std::uint64_t line) override {
        ++records_;
        warnings_.recordRead(record, line);
        progress_.recordDone(records_, bytesTaken());
        stopIfAsked();
    }
    void notTransformed(const numbers::SourceRecord&, const std::string& reason) override { reason_ = reason; }
    void outsideArea(const numbers::SourceRecord& record, std::uint64_t line) override {
        warnings_.outsideArea(record, line);
    }
    std::uint64_t records() const { return records_; }
    // Nothing is taken before the first record.
    std::uint64_t bytesTaken() const {
        return list_ != nullptr ? list_->bytesTaken() : rows_ != nullptr ? rows_->bytesTaken() : 0;
    }
    // The library's reason for the point that could not be transformed.
    const std::string& whyNotTransformed() const { return reason_; }

private:
    const run::ListRules& rules_;
    ProgressLine& progress_;
    ListWarnings& warnings_;
    const source::SourceReader* list_ = nullptr;
    const source::DelimitedReader* rows_ = nullptr;
    std::uint64_t records_ = 0;  // not the dialogue's 32-bit count: it wraps
    std::string reason_;
};

// How the list and the document wait here: for their descriptor and a stop
// (run::StopWaiting), and, while a progress line is shown, for the moment
// its next redraw is due, so that the line keeps its count and share current
// while the list is silent or the reader of the document slow.
class CommandLineWaiting final : public run::StopWaiting {
public:
    CommandLineWaiting(ProgressLine& progress, const CommandLineObserver& observer)
        : progress_(progress), observer_(observer) {}

protected:
    void look() override {
        StopWaiting::look();
        progress_.tick(observer_.records(), observer_.bytesTaken());
    }
    int lookEveryMs() const override { return progress_.millisecondsUntilDue(); }

private:
    ProgressLine& progress_;
    const CommandLineObserver& observer_;
};

// The names of one list and its document, decided before anything was
// opened, handed to the road.
class PlannedChoices final : public run::ModeChoices {
public:
    PlannedChoices(const PlannedList& planned, const run::ListRules& rules,
                   std::optional<source::DelimitedRules> delimited)
        : planned_(planned), rules_(rules), delimited_(std::move(delimited)) {}

    run::ListSource listSource() override {
        const std::string& name = planned_.list;
        // An empty name is no name at all: it must not mean a standard stream.
        if (name.empty()) return run::ListSource::nowhere({});
        // A descriptor the program was not given is not there, whatever the
        // program itself opened under its number since.
        if (planned_.listMissing) return run::ListSource::nowhere(name);
        run::ListSource source =
            planned_.listIsStandardInput ? run::ListSource::standardInput() : run::ListSource::file(name);
        source.delimited = delimited_;
        return source;
    }
    run::DocumentDestination documentDestination() override {
        const std::string& name = planned_.document;
        if (name.empty()) return run::DocumentDestination::nowhere({});
        if (planned_.documentMissing) return run::DocumentDestination::nowhere(name);
        return name == kStandardStream ? run::DocumentDestination::standardOutput()
                                       : run::DocumentDestination::file(name);
    }
    run::ListRules listRules() override { return rules_; }
    void failedInList(const source::TokenPlace& place) override { place_ = place; }
    void failedInHeader(const std::string& cells) override { headerCells_ = cells; }
    const std::string& headerCells() const { return headerCells_; }

    const std::optional<source::TokenPlace>& failurePlace() const { return place_; }

private:
    const PlannedList& planned_;
    const run::ListRules& rules_;
    std::optional<source::DelimitedRules> delimited_;
    std::optional<source::TokenPlace> place_;
    std::string headerCells_;
};

struct Batch {
    const ConversionRequest& request;
    const std::vector<PlannedList>& lists;
    const documents::DocumentSettings& settings;
    const run::ListRules& rules;
    const run::Program& program;
    bool progressShown;
    // The system named, even when it is the documents' own and rules.system
    // is null: a delimited list's named columns follow its axes.
    const crs::ReferenceSystem* system = nullptr;
};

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

// Converts one list into its document; returns 0 or the failure's code after
// the error line. A stop goes on up as errors::Stopped.
int convertOne(const Batch& batch, const PlannedList& planned) {
    const std::string& listName = planned.list;
    const std::string& documentName = planned.document;
    ProgressLine progress(batch.progressShown, batch.program.name, listName, listSize(listName));
    ListWarnings warnings(!batch.request.quiet, batch.program.name, listName, progress);
    if (batch.rules.system) warnings.transformedFrom(*batch.rules.system);
    CommandLineObserver observer(batch.rules, progress, warnings);
    CommandLineWaiting waiting(progress, observer);
    const bool delimited = readsDelimited(batch.request, listName);
    PlannedChoices choices(planned, batch.rules,
                           delimited ? std::optional<source::DelimitedRules>(delimitedRules(batch)) : std::nullopt);
    const run::RunSettings settings{formatFor(batch.request, documentName), batch.settings,
                                    run::RunSettings::Writing::Staged, &waiting, batch.request.colourBy};
    try {
        stopIfAsked();
        run::convertOneList(batch.program, settings, choices, observer);
        warnings.listEnded(observer.records(), batch.program.needsTwoPoints);
        return errors::kExitSuccess;
    } catch (const errors::RunError& error) {
        progress.clear();
        FailureDetail detail{listName, documentName, choices.failurePlace()};
        if (error.site == FailSite::SourceHeader) detail.header = choices.headerCells();
        if (error.site == FailSite::SourceColourColumn) detail.colourBy = *batch.request.colourBy;
        detail.tryDelimited = !delimited && detail.place && observer.records() == 0 && looksDelimited(error, *detail.place);
        if (error.site == FailSite::SourceTransform && batch.rules.system) {
            detail.system = batch.rules.system->name();
            detail.why = observer.whyNotTransformed();
        }
        os::writeStandardError(errorLine(batch.program.name, error, detail) + "\n");
        return error.code;
    }
}

// --- the whole run ---------------------------------------------------------

// Help and version go to standard output; a failure to write them is the
// system's error number, as for a document.
int writeStandardOutput(const run::Program& program, const std::string& text) {
    const int error = os::writeUserText(os::kStandardOutput, text);
    if (error == 0) return errors::kExitSuccess;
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

int convertAll(const Batch& batch) {
    int status = errors::kExitSuccess;
    try {
        for (const PlannedList& planned : batch.lists) {
            const int code = convertOne(batch, planned);
            if (status == errors::kExitSuccess) status = code;
        }
    } catch (const errors::Stopped&) {
        return errors::kExitStopped;
    }
    return status;
}

int runCommand(int argc, char** argv, const run::Program& program) {
    // The arguments as typed: on Windows read in UTF-16, whatever the code
    // page, and handed on as UTF-8.
    const std::vector<std::string> arguments = os::programArguments(argc, argv);
    std::vector<const char*> given;
    for (std::size_t i = 1; i < arguments.size(); ++i) given.push_back(arguments[i].c_str());
    const Command command = parseCommandLine(std::span<const char* const>(given.data(), given.size()));

    if (const auto* usage = std::get_if<UsageError>(&command)) {
        os::writeStandardError(usageErrorText(program, *usage));
        return errors::kExitUsage;
    }
    if (std::holds_alternative<HelpRequest>(command)) return writeStandardOutput(program, helpText(program));
    if (std::holds_alternative<VersionRequest>(command)) return writeStandardOutput(program, versionText(program));

    const ConversionRequest& request = std::get<ConversionRequest>(command);
    // Before anything is opened, so that a descriptor named is one the
    // program was given.
    const auto plan = planDocuments(request);
    if (const auto* clash = std::get_if<UsageError>(&plan)) {
        os::writeStandardError(usageErrorText(program, *clash));
        return errors::kExitUsage;
    }
    const std::optional<documents::DocumentSettings> settings = settingsOf(request);
    if (!settings) {
        os::writeStandardError(usageErrorText(program, UsageError{UsageError::Problem::BadName, "--name"}));
        return errors::kExitUsage;
    }
    const auto& lists = std::get<std::vector<PlannedList>>(plan);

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
            return errors::kExitUsage;
        }
        if (request.form != source::AngleForm::DecimalDegrees && system->kind() != crs::SystemKind::Geographic) {
            os::writeStandardError(
                usageErrorText(program, UsageError{UsageError::Problem::FormNeedsDegrees, *request.crs}));
            return errors::kExitUsage;
        }
        // WGS 84 latitude and longitude are the points as they are: read
        // without the library, the documents are those of the default.
        if (!system->isDocumentSystem()) rules.system = system.get();
    }

    // Styles that the documents cannot carry change nothing and are said once,
    // after every usage error; every list's document has the same format, as
    // several lists take no -o.
    if (!request.quiet) os::writeStandardError(unusedStyleWarnings(program, request, lists.front().document));

    // A document past the file size limit fails as a write with its error
    // number, as in the dialogue. A reader that has gone away ends the
    // program silently by SIGPIPE, as it ends the system's own tools in a
    // pipe (`dotsmith -o - big.txt | head`); where SIGPIPE was ignored at
    // start, the write fails with EPIPE and is reported.
    os::ignoreFileSizeSignal();
    os::catchEndingStops();
    return convertAll(
        Batch{request, lists, *settings, rules, program, !request.quiet && progressWanted(), system.get()});
}

}  // namespace

int runCommandLine(int argc, char** argv, const run::Program& program) {
    setUpMessages();
    const int code = runCommand(argc, argv, program);
    // A console window of the program's own (Explorer started it) goes as
    // the program ends: it stays until a key, so that the result can be read.
    if (os::consoleClosesWithProgram()) os::waitForKeyOnConsole(tr("Press a key to close this window.\n"));
    return code;
}

}  // namespace command_line

#include "command_line/command_line_mode.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <exception>
#include <optional>
#include <poll.h>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>

#include "errors/run_error.h"
#include "documents/text_output.h"
#include "os/stop.h"
#include "os/waiting.h"
#include "os/write_all.h"
#include "command_line/command_line.h"
#include "command_line/command_line_text.h"
#include "run/convert_list.h"
#include "command_line/error_line.h"
#include "command_line/list_warnings.h"
#include "command_line/messages.h"
#include "command_line/progress_line.h"
#include "run/staged_document.h"
#include "source/source_reader.h"

namespace command_line {
namespace {

using errors::FailSite;

// --- stops -----------------------------------------------------------------

// SIGINT, SIGTERM and a hang-up leave the program's one stop note, which the
// run acts on between records, at each block of the list, in every wait on a
// pipe and before a document is put in place; it then unwinds like a
// failure, so the document's new file is removed on the way out.
struct Stopped {};

// As the dialogue ends after a break.
constexpr int kStoppedCode = 255;

void stopIfAsked() {
    if (os::stopNoted() != os::Stop::None) throw Stopped{};
}

extern "C" void onStopSignal(int) { os::noteStop(os::Stop::End); }

// A signal ignored when the program started (a job started in the background
// by a shell without job control) stays ignored, as the shell meant.
void catchStops() {
    os::openWake();
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction found{};
        sigaction(signal, nullptr, &found);
        if (found.sa_handler == SIG_IGN) continue;
        struct sigaction action{};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(signal, &action, nullptr);
    }
}

// How a list or a document on a pipe waits here: with no console, only for
// its descriptor and the stop note. Once the list is stopping (a stop has
// left through here, or a failure is unwinding it), nothing stops it again,
// and the last writes of a document on a stalled pipe take at most
// kLastWrites in all.
class StopWaiting final : public os::Waiting {
public:
    static constexpr std::chrono::milliseconds kLastWrites{500};

    void between() override {
        if (!stopping()) stop();
    }

    bool until(int fd, short events, int timeoutMs) override {
        if (stopping()) return fd >= 0 && finish(fd, events);
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            stop();
            struct pollfd ready = {fd, events, 0};
            const int waitMs = timeoutMs >= 0 ? millisecondsUntil(end) : -1;
            os::pollWithWake(&ready, fd >= 0 ? 1 : 0, waitMs);
            if (fd >= 0 && ready.revents != 0) return true;
            if (timeoutMs >= 0 && Clock::now() >= end) return true;
        }
    }

    bool finish(int fd, short events) override {
        for (;;) {
            int waitMs = -1;
            if (stopping() || os::stopNoted() != os::Stop::None) {
                if (!lastWritesEnd_) lastWritesEnd_ = Clock::now() + kLastWrites;
                waitMs = millisecondsUntil(*lastWritesEnd_);
                if (waitMs == 0) {
                    // The piece stays cut; a stop not yet acted on leaves now.
                    if (!stopping()) stop();
                    return false;
                }
            }
            struct pollfd ready = {fd, events, 0};
            os::pollWithWake(&ready, 1, waitMs);
            if (ready.revents != 0) return true;
        }
    }

private:
    using Clock = std::chrono::steady_clock;

    bool stopping() const { return stopped_ || std::uncaught_exceptions() > 0; }

    void stop() {
        if (os::stopNoted() == os::Stop::None) return;
        stopped_ = true;
        throw Stopped{};
    }

    static int millisecondsUntil(Clock::time_point end) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
        return left > 0 ? static_cast<int>(std::min<long long>(left, INT_MAX)) : 0;
    }

    bool stopped_ = false;
    std::optional<Clock::time_point> lastWritesEnd_;
};

// --- one list --------------------------------------------------------------

bool isLineString(const documents::DocumentWriter& document) {
    return dynamic_cast<const documents::LineStringDocument*>(&document) != nullptr;
}

// The list's size when it is a file, for the share read; 0 when unknown.
std::uint64_t listSize(const std::string& name) {
    struct stat st{};
    const int found = name == kStandardStream ? fstat(STDIN_FILENO, &st) : stat(name.c_str(), &st);
    return found == 0 && S_ISREG(st.st_mode) ? std::uint64_t(st.st_size) : 0;
}

// After each record: the progress line, the warnings, and a stop asked for.
class CommandLineObserver final : public run::ConversionObserver {
public:
    CommandLineObserver(source::SourceReader& list, ProgressLine& progress, ListWarnings& warnings)
        : list_(list), progress_(progress), warnings_(warnings) {}
    void started() override {}
    void converted(std::int32_t, const numbers::SourceRecord& record) override {
        ++records_;
        warnings_.recordRead(record, list_.recordLine());
        progress_.recordDone(records_, list_.bytesTaken());
        stopIfAsked();
    }
    std::uint64_t records() const { return records_; }

private:
    source::SourceReader& list_;
    ProgressLine& progress_;
    ListWarnings& warnings_;
    std::uint64_t records_ = 0;  // not the dialogue's 32-bit count: it wraps
};

struct Batch {
    const ConversionRequest& request;
    const documents::DocumentWriter& document;
    const ProgramIdentity& program;
    bool progressShown;
};

// Converts one list into its document; returns 0 or the failure's code after
// the error line. A stop goes on up as Stopped.
int convertOne(const Batch& batch, const std::string& listName) {
    const std::string documentName = documentFor(batch.request, listName);
    ProgressLine progress(batch.progressShown, batch.program.name, listName, listSize(listName));
    source::SourceReader list;
    StopWaiting waiting;
    try {
        stopIfAsked();
        // An empty name is no name at all: it must not mean a standard stream.
        if (listName.empty()) errors::failSystem(ENOENT, nullptr, FailSite::SourceOpen);
        list.open(listName == kStandardStream ? std::string() : listName, &waiting);
        if (documentName.empty()) errors::failSystem(ENOENT, nullptr, FailSite::ResultCreate);
        const std::string outputName = documentName == kStandardStream ? std::string() : documentName;
        run::refuseDocumentThatIsList(list, outputName);

        ListWarnings warnings(!batch.request.quiet, batch.program.name, listName, progress);
        CommandLineObserver observer(list, progress, warnings);
        {
            run::StagedDocument staged;
            documents::TextOutput output;
            staged.create(output, outputName, &waiting);
            run::convertList(list, batch.request.form, output, batch.document, observer);
            list.close();
            stopIfAsked();
            staged.finish(output);
        }
        warnings.listEnded(observer.records(), batch.program.lineString);
        return 0;
    } catch (const errors::RunError& error) {
        progress.clear();
        FailureDetail detail{listName, documentName, std::nullopt};
        source::SourceReader::TokenPlace place;
        if (failedInTheList(error.site)) {
            place = list.lastTokenPlace();
            detail.place = TokenPlace{place.line, place.column, place.bytes(), place.longer};
        }
        writeStandardError(errorLine(batch.program.name, error, detail) + "\n");
        return error.code;
    }
}

// --- the whole run ---------------------------------------------------------

std::string_view programName(int argc, char** argv, const documents::DocumentWriter& document) {
    if (argc > 0 && argv[0] != nullptr && argv[0][0] != '\0') {
        const std::string_view path(argv[0]);
        const std::size_t slash = path.rfind('/');
        return slash == std::string_view::npos ? path : path.substr(slash + 1);
    }
    return isLineString(document) ? "tracesmith" : "dotsmith";
}

// Help and version go to standard output; a failure to write them is the
// system's error number, as for a document.
int writeStandardOutput(const ProgramIdentity& program, const std::string& text) {
    const int error = os::writeAll(STDOUT_FILENO, text.data(), text.size());
    if (error == 0) return 0;
    const errors::RunError failure{errors::systemErrorCode(error, nullptr), FailSite::ResultWrite, error};
    writeStandardError(errorLine(program.name, failure, FailureDetail{{}, kStandardStream, std::nullopt}) + "\n");
    return failure.code;
}

int convertAll(const Batch& batch) {
    int status = 0;
    try {
        for (const std::string& listName : batch.request.lists) {
            const int code = convertOne(batch, listName);
            if (status == 0) status = code;
        }
    } catch (const Stopped&) {
        return kStoppedCode;
    }
    return status;
}

}  // namespace

int runCommandLine(int argc, char** argv, const documents::DocumentWriter& document) {
    setUpMessages();
    const ProgramIdentity program{programName(argc, argv, document), isLineString(document)};
    const Command command =
        parseCommandLine(std::span<const char* const>(argv + (argc > 0 ? 1 : 0), std::size_t(argc > 0 ? argc - 1 : 0)));

    if (const auto* usage = std::get_if<UsageError>(&command)) {
        writeStandardError(usageErrorText(program, *usage));
        return kUsageCode;
    }
    if (std::holds_alternative<HelpRequest>(command)) return writeStandardOutput(program, helpText(program));
    if (std::holds_alternative<VersionRequest>(command)) return writeStandardOutput(program, versionText(program));

    // A document on a closed pipe or past the file size limit fails as a
    // write with its error number, as in the dialogue.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    catchStops();
    const ConversionRequest& request = std::get<ConversionRequest>(command);
    return convertAll(Batch{request, document, program, !request.quiet && progressWanted()});
}

}  // namespace command_line

#include "dialogue/conversion_run.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "console/console_device.h"
#include "dialogue/console_streams.h"
#include "dialogue/console_waiting.h"
#include "dialogue/count_on_console.h"
#include "dialogue/dialogue_text.h"
#include "errors/exit_codes.h"
#include "errors/run_error.h"
#include "os/program_file.h"
#include "os/standard_streams.h"
#include "os/stop.h"
#include "run/list_place.h"
#include "run/list_road.h"

namespace dialogue {
namespace {

using errors::fail;
using errors::FailSite;

using source::AngleForm;

void writeLine(console::Console& console, std::u32string_view text) {
    console.write(text);
    console.lineBreak();
}

// Shows the question and reads keys until one names a form. The echo of a
// key can only touch the key's row (the character itself in the key column,
// or a backspace blanking the parenthesis before it), so putting that row
// back as it was shows the question afresh before the next key.
AngleForm askForm(console::Console& console) {
    console.write(kFormQuestion);
    const std::u32string keyRow(console.screen().rowText(kKeyRow));
    for (;;) {
        console.moveCursor(kKeyColumn, kKeyRow);
        const char32_t key = console.readKey();
        console.moveCursor(kKeyColumn, kKeyRow);
        console.write(std::u32string_view(&key, 1));
        switch (key) {
        case U'1': return AngleForm::DecimalDegrees;
        case U'2': return AngleForm::DegreesDecimalMinutes;
        case U'3': return AngleForm::DegreesMinutesSeconds;
        default: break;
        }
        console.moveCursor(1, kKeyRow);
        console.write(keyRow);
    }
}

// A name that lost characters past the line's limit is some other name,
// maybe of a file that exists: it is never opened.
void refuseCutName(const console::Console& console, FailSite site) {
    if (console.lastLineCut()) errors::fail(errors::kNameTooLong, site);
}

// The dialogue's turns on the road of the list: each name typed when the
// road comes to it, the form chosen once both files are open.
class TypedChoices final : public run::ModeChoices {
public:
    TypedChoices(console::Console& console, ConsoleStreams streams, std::string& place)
        : console_(console), streams_(streams), place_(place) {}

    run::ListSource listSource() override {
        console_.write(kSourcePrompt);
        sourceName_ = console_.readLine();
        refuseCutName(console_, FailSite::SourceOpen);
        if (!sourceName_.empty()) return run::ListSource::file(console_.bytesOf(sourceName_));
        if (streams_.input) return run::ListSource::supplied(std::make_unique<ConsoleListSupplier>(console_));
        return run::ListSource::standardInput();
    }

    run::DocumentDestination documentDestination() override {
        console_.write(kResultPrompt);
        const std::u32string resultName = console_.readLine();
        refuseCutName(console_, FailSite::ResultCreate);
        if (!resultName.empty()) return run::DocumentDestination::file(console_.bytesOf(resultName));
        if (streams_.output) return run::DocumentDestination::shownIn(std::make_unique<ConsoleDocumentSink>(console_));
        return run::DocumentDestination::standardOutput();
    }

    run::ListRules listRules() override {
        console_.lineBreak();
        writeLine(console_, kFormsHeading);
        console_.lineBreak();
        writeLine(console_, kDecimalDegreesLine);
        writeLine(console_, kDecimalMinutesLine);
        writeLine(console_, kSecondsLine);
        console_.lineBreak();
        return run::ListRules{askForm(console_)};
    }

    void failedInList(const source::TokenPlace& at) override {
        const std::string shownName =
            sourceName_.empty() ? std::string(kStandardInputPlace) : run::escapedName(console_.bytesOf(sourceName_));
        place_ = run::placeText(shownName, at.line, at.column);
    }

private:
    console::Console& console_;
    ConsoleStreams streams_;
    std::string& place_;
    std::u32string sourceName_;
};

// The whole dialogue and conversion; every failure leaves it as an exception.
// A failure in the list's contents leaves its place in `place` on the way.
void converse(console::Console& console, const run::Program& program, ConsoleStreams streams, std::string& place) {
    // Outlives the files, whose last writes on the way out wait through it.
    ConsoleWaiting waiting(console);
    console.clearScreen();
    console.lineBreak();
    console.lineBreak();

    // The program's own document, written straight to the name typed.
    run::RunSettings settings;
    settings.waiting = &waiting;
    TypedChoices choices(console, streams, place);
    CountOnConsole count(console, program.countLabel);
    run::convertOneList(program, settings, choices, count);

    console.lineBreak();
    console.lineBreak();
    console.write(kFinished);
    console.readKey();
    console.close();
}

// The window is going away after a failure or a stop; a console that is
// closed or broken off while doing so changes nothing about how the run ends.
template <typename Step>
void whileClosing(Step step) {
    try {
        step();
    } catch (const errors::RunEnd&) {
    }
}

}  // namespace

int runConversion(console::Console& console, const run::Program& program, ConsoleStreams streams, bool namePlace) {
    std::string place;
    try {
        converse(console, program, streams, place);
        return errors::kExitSuccess;
    } catch (const errors::RunError& error) {
        whileClosing([&] {
            console.showReport(dialogue::reportText(error));
            console.close();
        });
        const std::string placed = namePlace && !place.empty() ? place + ": " : std::string();
        os::writeStandardError(placed + dialogue::reportLine(error) + "\n");
        // A hang-up or SIGTERM closed the report's window before it was
        // dismissed: the run ends as at any other wait.
        if (os::stopNoted() == os::Stop::End) return errors::kExitStopped;
        return error.code;
    } catch (const console::ConsoleStop& stop) {
        // Nothing more reaches the files: the result's destructor has
        // written out its whole blocks and dropped the partial one.
        whileClosing([&] {
            if (stop.reason == console::ConsoleStop::Reason::Break) console.holdInactive();
            console.close();
        });
        return errors::kExitStopped;
    }
}

namespace {

// The program's own absolute path, which the window carries as its title,
// in the terminal's character set like the names typed.
std::u32string programTitle(const console::Charset& charset) {
    const std::string path = os::programFile();
    return charset.decode(path.empty() ? os::startedAs() : path);
}

// The console cannot be shown: why, and the mode that needs no terminal, on
// standard error, and exit code 1.
[[noreturn]] void cannotShowTheConsole(std::string_view program, const char* why) {
    const std::string name(program);
    os::writeStandardError("This program talks to its user on a terminal, " + std::string(why) +
                           ".\nGive it the lists on the command line instead: " + name +
                           " [OPTION]... LIST...; see '" + name + " --help'.\n");
    std::_Exit(errors::kExitNoConsole);
}

// A terminal that cannot place its cursor, as the terminal type "dumb" says
// (an editor's shell window, a serial line), would show the console's
// screen as one long jumble.
bool terminalPlacesItsCursor() {
    const char* type = std::getenv("TERM");
    return type == nullptr || std::strcmp(type, "dumb") != 0;
}

}  // namespace

void runDialogue(const run::Program& program) {
    // A result on a closed pipe or past the file size limit must fail as a
    // write with its error number, not end the program by a signal.
    os::ignoreBrokenPipeSignal();
    os::ignoreFileSizeSignal();

    if (!terminalPlacesItsCursor())
        cannotShowTheConsole(program.name, "and this one (TERM=dumb) cannot move its cursor");
    int code;
    {
        const std::unique_ptr<console::ConsoleDevice> device = console::openPlatformConsole();
        if (!device) cannotShowTheConsole(program.name, "and it has none");
        const ConsoleStreams streams{device->isThisTerminal(os::kStandardInput),
                                     device->isThisTerminal(os::kStandardOutput)};
        console::Console console(*device, programTitle(device->charset()));
        code = runConversion(console, program, streams, true);
        // The run is over and the window gone. A hang-up or SIGTERM that
        // arrives now (a closed terminal sends its hang-up late) has nothing
        // left to end, and must not kill the program once the device has put
        // the signals' former actions back.
        os::holdEndingSignals();
    }
    // Straight out: nothing but the result's own path ever wrote to standard
    // output, so there is nothing buffered to flush.
    std::_Exit(code);
}

}  // namespace dialogue

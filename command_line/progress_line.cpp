/*
 * Draws, times and erases one status line on standard error. Calls from the record loop and from
 * waits both end in look(), which redraws only when the interval since lastDraw_ has passed.
 * draw() marks the line as on screen, and clear() erases it only under that mark, so other output
 * can call clear() first at no cost when nothing is shown.
 */
#include "command_line/progress_line.h"


#include "command_line/error_line.h"
#include "command_line/messages.h"
#include "os/descriptor.h"
#include "os/program_file.h"
#include "os/standard_streams.h"

namespace command_line {
namespace {

// Cuts UTF-8 text to `columns` characters, counting one per character.
std::string_view firstColumns(std::string_view text, std::size_t columns) {
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // Continuation bytes (10xxxxxx) are not counted, so a cut falls only where a new character
        // starts and never splits one.
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
        if (characters == columns) return text.substr(0, at);
        ++characters;
    }
    return text;
}

constexpr std::string_view kClearLine = "\r\x1b[K";

}  // namespace

bool progressWanted() { return os::isTerminal(os::kStandardError); }

std::int64_t monotonicNanoseconds() { return os::monotonicNanoseconds(); }

ProgressLine::ProgressLine(bool shown, std::string_view program, std::string_view listName, std::uint64_t listSize,
                           Clock clock)
    : shown_(shown), clock_(clock), listSize_(listSize) {
    if (!shown_) return;
    prefix_ = std::string(program) + ": " + placeName(listName);
    // A width of 0 or 1 leaves the default of 80, so width_ - 1 in draw() is at least 1.
    if (const int columns = os::terminalColumns(os::kStandardError); columns > 1) width_ = std::size_t(columns);
    // Counting from the start means a list that ends within the first interval draws nothing.
    lastDraw_ = clock_();
}

ProgressLine::~ProgressLine() { clear(); }

void ProgressLine::look(std::uint64_t records, std::uint64_t bytesRead) {
    // Reset before the early return: recordDone() decrements this unsigned count and looks only at
    // 0, so left at 0 it would wrap to a huge count.
    untilLook_ = kRecordsBetweenLooks;
    const std::int64_t now = clock_();
    if (now - lastDraw_ < kRedrawIntervalNanoseconds) return;
    lastDraw_ = now;
    draw(records, bytesRead);
}

int ProgressLine::millisecondsUntilDue() const {
    if (!shown_) return -1;
    const std::int64_t left = lastDraw_ + kRedrawIntervalNanoseconds - clock_();
    if (left <= 0) return 0;
    // Rounded up: a wait that ends before the line is due only waits again.
    return int((left + 999'999) / 1'000'000);
}

void ProgressLine::draw(std::uint64_t records, std::uint64_t bytesRead) {
    std::string line;
    if (listSize_ > 0) {
        // Capped at 100 when more bytes are read than the size given; otherwise rounded down, so
        // 199 of 200 bytes shows 99.
        const unsigned percent = unsigned(bytesRead >= listSize_ ? 100 : bytesRead * 100 / listSize_);
        line = formatted(trPlural("%s: %llu record, %u%% of the list read",
                                  "%s: %llu records, %u%% of the list read", records),
                         prefix_.c_str(), (unsigned long long)records, percent);
    } else {
        line = formatted(trPlural("%s: %llu record", "%s: %llu records", records), prefix_.c_str(),
                         (unsigned long long)records);
    }
    // One column short of the width: a line that fills the last column
    // would leave the cursor on the next row, out of reach of "\r".
    std::string out(kClearLine.substr(0, 1));
    out += firstColumns(line, width_ - 1);
    // Erased after the text rather than before it, which removes the tail of a longer earlier line
    // without blanking the row first.
    out += "\x1b[K";
    onScreen_ = true;
    os::writeStandardError(out);
}

void ProgressLine::clear() {
    if (!onScreen_) return;
    os::writeStandardError(kClearLine);
    onScreen_ = false;
}

}  // namespace command_line

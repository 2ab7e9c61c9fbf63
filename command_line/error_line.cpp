/*
 * Turns a failed conversion's report and its details into one line of text, in the user's
 * language. errorLine puts the parts in order and takes the reason from whatWentWrong, which picks
 * a sentence by the site of the failure. Names and tokens come from outside the program, so they
 * pass through the shown... functions or the escaping in run before they enter a sentence. Nothing
 * here prints or keeps state: each function builds its text from its arguments and the message
 * catalogue.
 */
#include "command_line/error_line.h"

#include <cstring>

#include "command_line/command_line.h"
#include "command_line/messages.h"
#include "os/system_errors.h"
#include "run/list_place.h"
#include "source/delimited_reader.h"

namespace command_line {
namespace {

using errors::FailSite;

// The parameter is unsigned on purpose: held in a signed char, a byte of 0x80 or more would be
// negative and pass the first test.
bool isControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// What the system says about an error number in the user's language; for a
// failure whose number was not kept, the number its code stands for.
std::string systemMessage(int systemError, int code) {
    return os::systemErrorText(systemError != 0 ? systemError : os::errorBehindCode(code));
}

// The names, the system's message and the token are made ready before the switch, whichever site
// failed, so a case only chooses what to put in. Without a place the token is empty, and a
// sentence that quotes it would show "".
std::string whatWentWrong(const errors::RunError& error, const FailureDetail& detail) {
    const std::string list = shownListName(detail.listName);
    const std::string document = shownDocumentName(detail.documentName);
    const std::string system = systemMessage(error.systemError, error.code);
    const std::string token =
        detail.place ? shownToken(detail.place->bytes(), detail.place->longer) : std::string();
    // There is no default case, so a compiler that checks switches over an enum can point out a
    // new site left without a sentence.
    switch (error.site) {
    case FailSite::SourceOpen: return formatted(tr("cannot open %s: %s"), list.c_str(), system.c_str());
    case FailSite::SourceRead: return formatted(tr("cannot read %s: %s"), list.c_str(), system.c_str());
    case FailSite::SourceClose: return formatted(tr("cannot close %s: %s"), list.c_str(), system.c_str());
    case FailSite::SourceInteger:
        return formatted(tr("\"%s\" is not an id (a whole number of 32 bits, decimal or $ and hexadecimal)"),
                         token.c_str());
    case FailSite::SourceReal: return formatted(tr("\"%s\" is not a number"), token.c_str());
    case FailSite::SourceStore:
        return formatted(tr("\"%s\" is too large to hold (1.7E38 and beyond)"), token.c_str());
    case FailSite::SourceCompose:
        return formatted(tr("the angle that ends with \"%s\" is too large to hold (1.7E38 and beyond)"),
                         token.c_str());
    case FailSite::SourceCutShort: return tr("the list ends inside a record");
    case FailSite::SourceHeightLine: return tr("the record's line ends before its height");
    case FailSite::SourceHeightTooLarge:
        return formatted(tr("the height \"%s\" is too large for the documents (1E18 and beyond)"), token.c_str());
    case FailSite::SourceTransform:
        // A result too large to store: `why` is the value.
        if (error.code == errors::kRealOverflow)
            return formatted(tr("the point cannot be transformed from %s to WGS 84: it gives %s, too large to hold "
                                "(1.7E38 and beyond)"),
                             std::string(detail.system).c_str(), std::string(detail.why).c_str());
        // The views are copied into strings because %s reads up to a NUL, which a string_view does
        // not promise.
        return formatted(tr("the point cannot be transformed from %s to WGS 84: %s"),
                         std::string(detail.system).c_str(), std::string(detail.why).c_str());
    case FailSite::SourceCells: return tr("the row has too few cells for its columns");
    case FailSite::SourceQuote: return formatted(tr("the quoted cell \"%s\" is not closed"), token.c_str());
    case FailSite::SourceHeader:
        return formatted(tr("the header names no coordinate columns: it names %s; --columns takes %s"),
                         run::escapedName(detail.header).c_str(), std::string(source::columnsEntries()).c_str());
    case FailSite::SourceAngle:
        return formatted(tr("\"%s\" is not an angle of its column: a letter of the other axis, a sign with S or W, "
                            "or minutes or seconds of 60 or more"),
                         token.c_str());
    case FailSite::SourceColourColumn:
        return formatted(tr("the list has no column \"%s\" for --color-by"), run::escapedName(detail.colourBy).c_str());
    case FailSite::SourceText:
        return formatted(tr("\"%s\" is no text of the locale's character set that a document can hold"), token.c_str());
    case FailSite::ResultCreate: return formatted(tr("cannot create %s: %s"), document.c_str(), system.c_str());
    case FailSite::ResultWrite: return formatted(tr("cannot write %s: %s"), document.c_str(), system.c_str());
    case FailSite::ResultClose: return formatted(tr("cannot close %s: %s"), document.c_str(), system.c_str());
    case FailSite::ResultReplace: return formatted(tr("cannot replace %s: %s"), document.c_str(), system.c_str());
    case FailSite::ResultIsSource:
        return formatted(tr("the document %s is the list itself: it is not written over"), document.c_str());
    case FailSite::ConsoleDevice: return formatted(tr("the terminal failed: %s"), system.c_str());
    }
    // Reached only when the site's value matches none of the cases above.
    return tr("the conversion failed");
}

}  // namespace

// With the limit at 40, a token of 40 plain letters is shown whole, while one of 41 becomes its
// first 37 letters and three dots, 40 characters again.
std::string shownToken(std::string_view bytes, bool longer) {
    // Each byte shows as 1, 2 or 4 characters; a token cut short keeps room
    // for the three dots after it.
    constexpr std::string_view kCut = "...";
    std::string out;
    std::size_t lastFitting = 0;  // length of `out` up to which a cut token still fits
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        // Bytes from 0x80 up are escaped one at a time, so a two-byte UTF-8 letter takes eight
        // characters: C3 A9 shows as \xC3\xA9.
        if (isControl(byte) || byte >= 0x80) {
            run::appendEscapedByte(out, byte);
        } else {
            // Doubling the backslash keeps a token that really contains \x41 apart from an escaped
            // byte; the quote is escaped because the messages put the token between quotes.
            if (byte == '\\' || byte == '"') out += '\\';
            out += char(byte);
        }
        // Measured only after a byte's whole text is added, so a cut here never splits an escape.
        // If 35 characters are followed by a control byte, the length goes to 39, past 37, and the
        // mark stays at 35.
        if (out.size() <= kShownTokenLimit - kCut.size()) lastFitting = out.size();
        // Ends the work early on a long token: `out` never grows beyond 44 characters, 40 and one
        // last escape.
        if (out.size() > kShownTokenLimit) break;
    }
    // When `longer` is set the bytes are only the token's start, so the dots are added even if
    // those bytes fit.
    if (!longer && out.size() <= kShownTokenLimit) return out;
    out.resize(lastFitting);
    out += kCut;
    return out;
}

// The stream's name goes without quotes, which tells it apart from a file that happens to be
// called the same.
std::string shownListName(std::string_view listName) {
    if (listName == kStandardStream) return tr("standard input");
    return "\"" + run::escapedName(listName) + "\"";
}

std::string shownDocumentName(std::string_view documentName) {
    if (documentName == kStandardStream) return tr("standard output");
    return "\"" + run::escapedName(documentName) + "\"";
}

// Unlike shownListName this adds no quotes, since an editor takes the text before the line number
// as the file's name.
std::string placeName(std::string_view listName) {
    return listName == kStandardStream ? std::string(tr("(standard input)")) : run::escapedName(listName);
}

std::string errorLine(std::string_view program, const errors::RunError& error, const FailureDetail& detail) {
    // A place goes first, as a compiler writes it, so that an editor's list
    // of errors (vim's and Emacs's as they come) takes the list for the file.
    std::string line;
    // A failure without a place starts with the program's name instead, so no editor jumps to a
    // line that was never read.
    if (detail.place) {
        line += run::placeText(placeName(detail.listName), detail.place->line, detail.place->column);
        line += ": ";
    }
    line += program;
    line += ": ";
    line += whatWentWrong(error, detail);
    if (detail.tryDelimited) line += tr("; if the list is delimited text, try --from=csv");
    // The site's number is the location itself, high half before the colon and low half after:
    // 0x00010011 prints as 0001:0011.
    const auto site = static_cast<std::uint32_t>(error.site);
    line += formatted(tr(" (runtime error %d at %04X:%04X)"), error.code, unsigned(site >> 16),
                      unsigned(site & 0xFFFF));
    return line;
}

}  // namespace command_line

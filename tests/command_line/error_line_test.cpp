// The error line of the command-line mode: the place, the plain words for
// each code and failure site, the token made safe and short.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "command_line/error_line.h"

namespace {

using errors::FailSite;
using errors::RunError;
using command_line::FailureDetail;
using source::TokenPlace;

TEST(ShownToken, EscapesWhatCouldDisturbATerminalAndCutsAtForty) {
    const std::string forty(40, '7');
    // Each row holds the token's bytes, whether the token went on past them, and the text
    // expected. The limit counts what is shown, dots included: 41 digits become 37 and "...", 40
    // in all, while exactly 40 stay whole. After 36 letters an escape of four characters would
    // leave no room for the dots, so it is dropped whole and the result is 39 long. A token known
    // to go on gets its dots even when it is short, as "12ab" does.
    const std::vector<std::tuple<std::string, bool, std::string>> cases = {
        {"42,5", false, "42,5"},
        {"", false, ""},
        {forty, false, forty},
        {forty + "1", false, std::string(37, '7') + "..."},
        {forty, true, std::string(37, '7') + "..."},  // the reader kept only the first bytes
        {"12ab", true, "12ab..."},
        {"\x1b]0;owned\x07", false, "\\x1B]0;owned\\x07"},
        {"\x7f", false, "\\x7F"},
        {"\x80", false, "\\x80"},  // the first byte beyond ASCII
        {"42\xc2\xb0", false, "42\\xC2\\xB0"},  // "42°": UTF-8 is escaped byte by byte
        {"a\"b\\c", false, "a\\\"b\\\\c"},
        // A cut never falls inside an escape: the one that does not fit goes.
        {std::string(36, 'x') + "\xff\xff", false, std::string(36, 'x') + "..."},
        {std::string(40, '\xff'), false, [] {
             std::string s;
             // Nine escapes take 36 characters; a tenth would make 40 and leave no room for the
             // dots.
             for (int i = 0; i < 9; ++i) s += "\\xFF";
             return s + "...";
         }()},
    };
    for (const auto& [bytes, longer, shown] : cases) {
        EXPECT_EQ(command_line::shownToken(bytes, longer), shown) << bytes;
        // Checked for each row apart from the expected text, so a row written with too long an
        // expectation fails as well.
        EXPECT_LE(command_line::shownToken(bytes, longer).size(), command_line::kShownTokenLimit) << bytes;
    }
}

// The error holds the runtime code, the site and, where a row gives it, the system's error number.
// The detail holds the list's name, the document's name and the token's place, which is
// std::nullopt for failures that concern a whole file.
struct LineCase {
    RunError error;
    FailureDetail detail;
    std::string line;
};

// Builds a place by hand, as the reader would report it. A token of more than 40 bytes is cut to
// fit the array, but longer is not set by that; the caller has to pass it.
TokenPlace at(std::uint64_t line, std::uint64_t column, std::string_view token, bool longer = false) {
    TokenPlace place;
    place.line = line;
    place.column = column;
    place.size = std::min(token.size(), source::kTokenBytesKept);
    // No closing zero is written: size alone says where the token ends, and bytes() relies on it.
    std::copy_n(token.data(), place.size, place.firstBytes);
    place.longer = longer;
    return place;
}

TEST(ErrorLine, NamesThePlaceAndSaysWhatIsWrong) {
    // With a place the line opens with list, line and column; without one it opens with the
    // program's name. The site picks the sentence, since one code serves several: 106 is a bad
    // number, a bad id or a list cut short. The site also picks the name, the list's for a source
    // and the document's for a result, with "-" put into words. In the last row the literal is
    // split after \x9b because the compiler would otherwise read the 3 and the 1 as more
    // hexadecimal digits.
    const std::vector<LineCase> cases = {
        {{106, FailSite::SourceReal}, {"points.txt", "points.kml", at(17, 9, "42,5")},
         "points.txt:17:9: dotsmith: \"42,5\" is not a number (runtime error 106 at 0001:0011)"},
        {{106, FailSite::SourceInteger}, {"points.txt", "points.kml", at(1, 1, "id")},
         "points.txt:1:1: dotsmith: \"id\" is not an id (a whole number of 32 bits, decimal or $ and "
         "hexadecimal) (runtime error 106 at 0001:0010)"},
        {{205, FailSite::SourceStore}, {"a.txt", "a.kml", at(3, 4, "1.7E38")},
         "a.txt:3:4: dotsmith: \"1.7E38\" is too large to hold (1.7E38 and beyond) (runtime error 205 at 0001:0012)"},
        {{205, FailSite::SourceCompose}, {"a.txt", "a.kml", at(2, 30, "59")},
         "a.txt:2:30: dotsmith: the angle that ends with \"59\" is too large to hold (1.7E38 and beyond) "
         "(runtime error 205 at 0001:0013)"},
        {{106, FailSite::SourceCutShort}, {"a.txt", "a.kml", at(4, 13, "")},
         "a.txt:4:13: dotsmith: the list ends inside a record (runtime error 106 at 0001:0014)"},
        {{106, FailSite::SourceHeightLine}, {"a.txt", "a.kml", at(4, 1, "")},
         "a.txt:4:1: dotsmith: the record's line ends before its height (runtime error 106 at 0001:0016)"},
        {{205, FailSite::SourceHeightTooLarge}, {"a.txt", "a.kml", at(2, 14, "1E37")},
         "a.txt:2:14: dotsmith: the height \"1E37\" is too large for the documents (1E18 and beyond) "
         "(runtime error 205 at 0001:0017)"},
        {{106, FailSite::SourceReal}, {"-", "-", at(2, 3, "x")},
         "(standard input):2:3: dotsmith: \"x\" is not a number (runtime error 106 at 0001:0011)"},
        {{2, FailSite::SourceOpen, ENOENT}, {"nothere.txt", "nothere.kml", std::nullopt},
         "dotsmith: cannot open \"nothere.txt\": No such file or directory (runtime error 2 at 0001:0001)"},
        {{5, FailSite::SourceOpen, EISDIR}, {"lists", "lists.kml", std::nullopt},
         "dotsmith: cannot open \"lists\": Is a directory (runtime error 5 at 0001:0001)"},
        {{5, FailSite::SourceRead, EIO}, {"-", "-", std::nullopt},
         "dotsmith: cannot read standard input: Input/output error (runtime error 5 at 0001:0002)"},
        {{3, FailSite::ResultCreate, ENOENT}, {"x.txt", "out/x.kml", std::nullopt},
         "dotsmith: cannot create \"out/x.kml\": No such file or directory (runtime error 3 at 0002:0001)"},
        {{101, FailSite::ResultWrite, EFBIG}, {"x.txt", "x.kml", std::nullopt},
         "dotsmith: cannot write \"x.kml\": File too large (runtime error 101 at 0002:0002)"},
        {{32, FailSite::ResultWrite, EPIPE}, {"x.txt", "-", std::nullopt},
         "dotsmith: cannot write standard output: Broken pipe (runtime error 32 at 0002:0002)"},
        {{5, FailSite::ResultIsSource}, {"points.txt", "points.txt", std::nullopt},
         "dotsmith: the document \"points.txt\" is the list itself: it is not written over "
         "(runtime error 5 at 0002:0004)"},
        // Without the system's number the code stands for its usual one.
        {{101, FailSite::ResultWrite}, {"x.txt", "x.kml", std::nullopt},
         "dotsmith: cannot write \"x.kml\": No space left on device (runtime error 101 at 0002:0002)"},
        {{5, FailSite::ResultClose}, {"x.txt", "x.kml", std::nullopt},
         "dotsmith: cannot close \"x.kml\": Permission denied (runtime error 5 at 0002:0003)"},
        {{5, FailSite::ResultReplace, EACCES}, {"x.txt", "x.kml", std::nullopt},
         "dotsmith: cannot replace \"x.kml\": Permission denied (runtime error 5 at 0002:0005)"},
        // A name's control bytes are escaped, its other bytes kept.
        {{2, FailSite::SourceOpen, ENOENT}, {"\x1b[2Jточки.txt", "x.kml", std::nullopt},
         "dotsmith: cannot open \"\\x1B[2Jточки.txt\": No such file or directory (runtime error 2 at 0001:0001)"},
        {{106, FailSite::SourceReal}, {"a\nb.txt", "a.kml", at(1, 5, "\x9b""31m")},
         "a\\x0Ab.txt:1:5: dotsmith: \"\\x9B31m\" is not a number (runtime error 106 at 0001:0011)"},
    };
    // The expected line names its own case when it fails, so nothing more is streamed, and the
    // remaining rows still run.
    for (const LineCase& c : cases) EXPECT_EQ(command_line::errorLine("dotsmith", c.error, c.detail), c.line);
}

// A name is escaped like a token where it holds control bytes, so a tab becomes "\x09" and cannot
// break up the line. The round brackets tell standard input from a file of that name.
TEST(ErrorLine, PlaceNameShowsStandardInputInWords) {
    EXPECT_EQ(command_line::placeName("points.txt"), "points.txt");
    EXPECT_EQ(command_line::placeName("-"), "(standard input)");
    EXPECT_EQ(command_line::placeName("a\tb.txt"), "a\\x09b.txt");
}

}  // namespace

// What a document may take as text: strict UTF-8 of the characters XML 1.0
// allows, no control character among them.

#include <string>

#include <gtest/gtest.h>

#include "text/document_text.h"

namespace {

// Runs one table of byte strings through text::isDocumentText and compares each answer with the
// row's expected verdict, so a new rule is covered by adding a row.
struct Case {
    const char* what;
    // A std::string, not a pointer, so that the NUL row can give its length of 3; built from the
    // bare literal it would end at "a" and test nothing.
    std::string bytes;
    bool taken;
};

TEST(DocumentText, TakesCharactersAndRefusesWhatIsNone) {
    // Limits are tested from both sides: ED 9F BF is U+D7FF and taken, ED A0 80 is U+D800 and
    // refused. U+FDD0 and U+10FFFF are noncharacters, refused here although XML 1.0's character
    // range includes them.
    const Case cases[] = {
        {"empty", "", true},
        {"ASCII with the XML specials", "<&>\" a\\b", true},
        {"Cyrillic", "\xD0\x9F\xD1\x8A\xD1\x82", true},
        {"the last before the C1 controls, and the first after", "~\xC2\xA0", true},
        {"the last before the surrogates", "\xED\x9F\xBF", true},
        {"the first after the surrogates", "\xEE\x80\x80", true},
        {"U+FFFD", "\xEF\xBF\xBD", true},
        {"U+10000 and U+10FFFD", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBD", true},
        {"tab", "a\tb", false},
        {"line feed", "a\nb", false},
        {"NUL", std::string("a\0b", 3), false},
        {"DEL", "a\x7F", false},
        {"C1 control U+0080", "\xC2\x80", false},
        {"C1 control U+009F", "\xC2\x9F", false},
        {"a lone continuation byte", "\x80", false},
        {"Latin-1 byte", "caf\xE9", false},
        {"cut short", "\xD0", false},
        {"cut short inside three", "\xE2\x82", false},
        {"overlong slash in two", "\xC0\xAF", false},
        {"overlong in three", "\xE0\x80\xAF", false},
        {"overlong in four", "\xF0\x80\x80\xAF", false},
        {"surrogate U+D800", "\xED\xA0\x80", false},
        {"surrogate U+DFFF", "\xED\xBF\xBF", false},
        {"U+FFFE", "\xEF\xBF\xBE", false},
        {"U+FFFF", "\xEF\xBF\xBF", false},
        {"U+FDD0", "\xEF\xB7\x90", false},
        {"U+10FFFF", "\xF4\x8F\xBF\xBF", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"lead F5", "\xF5\x80\x80\x80", false},
        {"the old five-byte form", "\xF8\x88\x80\x80\x80", false},
        {"the old six-byte form", "\xFC\x84\x80\x80\x80\x80", false},
        {"a continuation byte missing", "\xE2\x28\xA1", false},
    };
    // EXPECT_EQ lets the later rows run after a mismatch, and c.what names the failing row, whose
    // bytes may not be printable.
    for (const Case& c : cases) EXPECT_EQ(text::isDocumentText(c.bytes), c.taken) << c.what;
}

}  // namespace

// The place of a failure or a warning in a list, as both modes show it.

#include <gtest/gtest.h>

#include "run/list_place.h"

namespace {

using errors::FailSite;

TEST(ListPlace, TheLineAndTheColumnUnlessItIsUnknown) {
    EXPECT_EQ(run::placeText("points.txt", 17, 0), "points.txt:17");
    EXPECT_EQ(run::placeText("points.txt", 17, 9), "points.txt:17:9");
    EXPECT_EQ(run::placeText("(standard input)", 18446744073709551615u, 1),
              "(standard input):18446744073709551615:1");
}

// Control bytes could move the cursor or retitle the terminal; the rest,
// Cyrillic among them, stays readable.
TEST(ListPlace, ANamesControlBytesAreEscaped) {
    EXPECT_EQ(run::escapedName("\x1b[2Jточки.txt"), "\\x1B[2Jточки.txt");
    EXPECT_EQ(run::escapedName(std::string_view("a\0b\x7f\x80.txt", 9)), "a\\x00b\\x7F\x80.txt");
    EXPECT_EQ(run::escapedName("plain name.txt"), "plain name.txt");
}

TEST(ListPlace, OnlyAFailureInTheListsContentsHasAPlace) {
    for (const FailSite site : {FailSite::SourceInteger, FailSite::SourceReal, FailSite::SourceStore,
                                FailSite::SourceCompose, FailSite::SourceCutShort, FailSite::SourceHeightLine,
                                FailSite::SourceHeightTooLarge})
        EXPECT_TRUE(run::failedInTheList(site)) << unsigned(site);
    for (const FailSite site : {FailSite::SourceOpen, FailSite::SourceRead, FailSite::SourceClose,
                                FailSite::ResultCreate, FailSite::ResultWrite, FailSite::ResultClose,
                                FailSite::ResultIsSource, FailSite::ResultReplace, FailSite::ConsoleDevice})
        EXPECT_FALSE(run::failedInTheList(site)) << unsigned(site);
}

}  // namespace

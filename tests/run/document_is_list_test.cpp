// The list being read is never its own document, through whatever name.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <unistd.h>

#include "run/document_is_list.h"
#include "support/caught_error.h"
#include "support/recording_sink.h"

namespace {

using errors::FailSite;
using errors::RunError;

// The reader stays open on the list for the whole test, so each name is compared with a list
// already being read.
TEST(DocumentIsList, TheListItselfIsRefusedThroughAnyName) {
    const output_support::TempDir dir;
    const std::string list = dir.file("list.txt");
    std::ofstream(list, std::ios::binary) << "7 42.5 23.25\n";
    // The link's target is relative, so it is looked up from the link's own folder and not from
    // the working directory of the test.
    ASSERT_EQ(symlink("list.txt", dir.file("symbolic.kml").c_str()), 0);
    ASSERT_EQ(link(list.c_str(), dir.file("hard.kml").c_str()), 0);
    source::SourceReader reader;
    reader.open(list);
    for (const std::string& name : {list, dir.file("./list.txt"), dir.file("symbolic.kml"), dir.file("hard.kml")}) {
        const RunError error = testing_support::caughtRunError([&] { run::refuseDocumentThatIsList(reader, name); });
        EXPECT_EQ(error.code, 5) << name;
        EXPECT_EQ(error.site, FailSite::ResultIsSource) << name;
    }
    // Another file, a name not there yet, and a device are fine.
    std::ofstream(dir.file("other.kml"), std::ios::binary) << "";
    // Returning without an error is the whole check here: a RunError thrown by one of these three
    // calls would fail the test.
    run::refuseDocumentThatIsList(reader, dir.file("other.kml"));
    run::refuseDocumentThatIsList(reader, dir.file("absent.kml"));
    run::refuseDocumentThatIsList(reader, "/dev/null");
    // Neither the refusals nor the accepted names may have touched the list's bytes.
    EXPECT_EQ(output_support::readAll(list), "7 42.5 23.25\n");
}

}  // namespace

// The document written whole or not at all: a new file beside it, renamed
// into place after the tail; removed on failure.

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/caught_error.h"
#include "support/recording_sink.h"
#include "run/staged_document.h"

namespace {

using errors::FailSite;
using errors::RunError;
using output_support::readAll;
using output_support::TempDir;

void writeFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

RunError caught(const std::function<void()>& step) { return testing_support::caughtRunError(step); }

class StagedDocumentTest : public ::testing::Test {
protected:
    TempDir dir_;
    std::string folder() const { return dir_.file("").substr(0, dir_.file("").size() - 1); }
};

TEST_F(StagedDocumentTest, TheDocumentAppearsOnlyWhenComplete) {
    const std::string name = dir_.file("points.kml");
    writeFile(name, "the document of an earlier run");
    // Enough that one batch of blocks goes out before the end.
    const std::string text(2 * documents::TextOutput::kBatch + 300, 'k');
    {
        run::StagedDocument staged;
        documents::TextOutput output;
        staged.create(output, name);
        const std::string temporary = staged.temporaryName();
        ASSERT_FALSE(temporary.empty());
        EXPECT_EQ(temporary.substr(0, folder().size() + 1), folder() + "/") << "beside the document";
        output.write(text);
        // Written out in part: still not the document, which is as it was.
        EXPECT_EQ(readAll(name), "the document of an earlier run");
        EXPECT_EQ(readAll(temporary), text.substr(0, documents::TextOutput::kBatch));
        staged.finish(output);
        EXPECT_TRUE(staged.temporaryName().empty());
    }
    EXPECT_EQ(readAll(name), text);
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"points.kml"});
}

TEST_F(StagedDocumentTest, AFailureBeforeTheEndLeavesTheEarlierDocumentAndNoNewFile) {
    const std::string name = dir_.file("points.kml");
    writeFile(name, "earlier");
    {
        run::StagedDocument staged;
        documents::TextOutput output;
        staged.create(output, name);
        for (int line = 0; line < 10; ++line) output.write(std::string(99, 'x') + "\n");
        // The run stops here with an error: neither finish nor close.
    }
    EXPECT_EQ(readAll(name), "earlier");
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"points.kml"});

    // A document that did not exist stays absent.
    {
        run::StagedDocument staged;
        documents::TextOutput output;
        staged.create(output, dir_.file("new.kml"));
        output.write("head");
    }
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"points.kml"});
}

TEST_F(StagedDocumentTest, TheNewFileHasTheModeACreatedFileGets) {
    const mode_t previous = umask(027);
    {
        run::StagedDocument staged;
        documents::TextOutput output;
        staged.create(output, dir_.file("a.kml"));
        staged.finish(output);
    }
    umask(previous);
    struct stat st{};
    ASSERT_EQ(stat(dir_.file("a.kml").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Not inherited by a program the conversion might start.
    run::StagedDocument staged;
    documents::TextOutput output;
    staged.create(output, dir_.file("b.kml"));
    bool closeOnExec = false;
    for (int fd = 3; fd < 64; ++fd) {
        char link[64], target[4096];
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t length = readlink(link, target, sizeof target);
        if (length > 0 && std::string(target, std::size_t(length)) == staged.temporaryName())
            closeOnExec = (fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0;
    }
    EXPECT_TRUE(closeOnExec);
}

TEST_F(StagedDocumentTest, ALinkedDocumentIsReplacedAtItsTarget) {
    ASSERT_EQ(mkdir(dir_.file("real").c_str(), 0755), 0);
    writeFile(dir_.file("real/doc.kml"), "old");
    ASSERT_EQ(symlink("real/doc.kml", dir_.file("link.kml").c_str()), 0);
    run::StagedDocument staged;
    documents::TextOutput output;
    staged.create(output, dir_.file("link.kml"));
    output.write("new");
    staged.finish(output);
    EXPECT_EQ(readAll(dir_.file("real/doc.kml")), "new");
    struct stat st{};
    ASSERT_EQ(lstat(dir_.file("link.kml").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
}

TEST_F(StagedDocumentTest, ADeviceIsWrittenToNotReplaced) {
    run::StagedDocument staged;
    documents::TextOutput output;
    staged.create(output, "/dev/null");
    EXPECT_TRUE(staged.temporaryName().empty());
    output.write("anything");
    staged.finish(output);
    struct stat st{};
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST_F(StagedDocumentTest, ANameThatCannotBeCreatedFailsAtTheCreation) {
    ASSERT_EQ(mkdir(dir_.file("folder.kml").c_str(), 0755), 0);
    writeFile(dir_.file("file"), "");
    struct Case {
        std::string name;
        int code;
    };
    for (const Case& c : std::vector<Case>{{dir_.file("no/such/x.kml"), 3},
                                           {dir_.file("file/x.kml"), 3},
                                           {dir_.file("folder.kml"), 5}}) {
        run::StagedDocument staged;
        documents::TextOutput output;
        const RunError error = caught([&] { staged.create(output, c.name); });
        EXPECT_EQ(error.code, c.code) << c.name;
        EXPECT_EQ(error.site, FailSite::ResultCreate) << c.name;
    }
    EXPECT_EQ(namesIn(folder()), (std::vector<std::string>{"file", "folder.kml"}));
}

}  // namespace

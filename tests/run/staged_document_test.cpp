// The document written whole or not at all: a new file in its folder,
// unnamed or hidden, renamed into place after the tail; removed on failure
// and on a signal that ends the program; the list itself refused, also when
// it comes under the document's name meanwhile.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "support/caught_error.h"
#include "support/recording_sink.h"
#include "os/signals.h"
#include "run/staged_document.h"

namespace {

using errors::FailSite;
using errors::RunError;
using output_support::readAll;
using output_support::TempDir;

// The stream is a temporary that ends with the statement, so the bytes are flushed and the file
// closed before the caller looks. An existing file is truncated but keeps its mode.
void writeFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Hidden names are kept, since a named staged file starts with a dot and must show up when it is
// left behind. Sorted because readdir promises no order and the tests compare whole lists.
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

// The two ways of staging do one job: every test of the staging holds both
// to the same outcome, on failures as well as on success.
constexpr os::StagedFile::Way kWays[] = {os::StagedFile::Way::Unnamed, os::StagedFile::Way::Named};

const char* nameOf(os::StagedFile::Way way) { return way == os::StagedFile::Way::Unnamed ? "unnamed" : "named"; }

// The descriptors of this process open on a file in `folder`.
std::vector<int> descriptorsIn(const std::string& folder) {
    std::vector<int> found;
    // 0 to 2 are the standard streams. For a number that is not open readlink gives -1, which the
    // length test passes over.
    for (int fd = 3; fd < 256; ++fd) {
        char link[64], target[4096];
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t length = readlink(link, target, sizeof target);
        // rfind held to position 0 tests for a prefix, and the slash keeps out a folder whose name
        // merely begins alike. A staged file without a name is found too, as its link still shows
        // a path under the folder.
        if (length > 0 && std::string(target, std::size_t(length)).rfind(folder + "/", 0) == 0) found.push_back(fd);
    }
    return found;
}

TEST_F(StagedDocumentTest, TheDocumentAppearsOnlyWhenComplete) {
    for (const os::StagedFile::Way way : kWays) {
        SCOPED_TRACE(nameOf(way));
        const std::string name = dir_.file("points.kml");
        writeFile(name, "the document of an earlier run");
        // Enough that one batch of blocks goes out before the end.
        const std::string text(2 * documents::TextOutput::kBatch + 300, 'k');
        {
            run::StagedDocument staged(way);
            documents::TextOutput output;
            staged.create(output, name);
            const std::string temporary = staged.temporaryName();
            output.write(text);
            // Written out in part: still not the document, which is as it was.
            EXPECT_EQ(readAll(name), "the document of an earlier run");
            if (way == os::StagedFile::Way::Unnamed) {
                // Nothing in the folder bears a name for it until the end.
                EXPECT_TRUE(temporary.empty());
                EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"points.kml"});
            } else {
                ASSERT_FALSE(temporary.empty());
                // The 12 characters are a dot, the ten of points.kml and another dot; what follows
                // them is left open here.
                EXPECT_EQ(temporary.substr(0, 12), ".points.kml.") << "hidden, beside the document";
                // Of the 2 * kBatch + 300 bytes written only the first kBatch are in the file; the
                // other kBatch + 300 wait in output until finish.
                EXPECT_EQ(readAll(dir_.file(temporary)), text.substr(0, documents::TextOutput::kBatch));
            }
            staged.finish(output);
            EXPECT_TRUE(staged.temporaryName().empty());
        }
        EXPECT_EQ(readAll(name), text);
        EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"points.kml"});
        EXPECT_TRUE(descriptorsIn(folder()).empty()) << "the folder and the file are closed";
    }
}

TEST_F(StagedDocumentTest, AFailureBeforeTheEndLeavesTheEarlierDocumentAndNoNewFile) {
    for (const os::StagedFile::Way way : kWays) {
        SCOPED_TRACE(nameOf(way));
        const std::string name = dir_.file("points.kml");
        writeFile(name, "earlier");
        {
            run::StagedDocument staged(way);
            documents::TextOutput output;
            staged.create(output, name);
            for (int line = 0; line < 10; ++line) output.write(std::string(99, 'x') + "\n");
            // The run stops here with an error: neither finish nor close.
        }
        EXPECT_EQ(readAll(name), "earlier");
        EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"points.kml"});

        // A document that did not exist stays absent.
        {
            run::StagedDocument staged(way);
            documents::TextOutput output;
            staged.create(output, dir_.file("new.kml"));
            output.write("head");
        }
        // points.kml is still there from the first half, so a list of that one name shows that
        // neither new.kml nor a hidden file was left.
        EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"points.kml"});
        EXPECT_TRUE(descriptorsIn(folder()).empty());
    }
}

TEST_F(StagedDocumentTest, TheNewFileHasTheModeACreatedFileGets) {
    for (const os::StagedFile::Way way : kWays) {
        SCOPED_TRACE(nameOf(way));
        // A name of its own for each way: over a document left by the first pass the old mode
        // would be kept, and the umask would show nothing.
        const std::string name = dir_.file(std::string("a-") + nameOf(way) + ".kml");
        // A created file gets 0666 less the mask: 0666 & ~027 is 0640, without the group's write
        // and without any right for others.
        const mode_t previous = umask(027);
        {
            run::StagedDocument staged(way);
            documents::TextOutput output;
            staged.create(output, name);
            staged.finish(output);
        }
        // The mask belongs to the whole process, so it is put back before a failed ASSERT can
        // leave the test.
        umask(previous);
        struct stat st{};
        ASSERT_EQ(stat(name.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        // Not inherited by a program the conversion might start.
        run::StagedDocument staged(way);
        documents::TextOutput output;
        // Left unfinished so that its descriptors are still open to be looked at; b.kml never
        // appears, and the second pass starts alike.
        staged.create(output, dir_.file("b.kml"));
        const std::vector<int> open = descriptorsIn(folder());
        ASSERT_FALSE(open.empty());
        for (const int fd : open) EXPECT_TRUE((fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0) << fd;
    }
}

TEST_F(StagedDocumentTest, AReplacedDocumentKeepsItsModeAndAttributes) {
    for (const os::StagedFile::Way way : kWays) {
        SCOPED_TRACE(nameOf(way));
        const std::string name = dir_.file("private.kml");
        writeFile(name, "earlier");
        ASSERT_EQ(chmod(name.c_str(), 0600), 0);
        // The length 8 counts the characters of the value without its null, and getxattr below
        // must give back the same 8.
        const bool attributes = setxattr(name.c_str(), "user.origin", "survey 7", 8, 0) == 0;
        if (!attributes) std::printf("no user attributes on this file system: only the mode is compared\n");
        {
            run::StagedDocument staged(way);
            documents::TextOutput output;
            staged.create(output, name);
            output.write("new");
            staged.finish(output);
        }
        struct stat st{};
        ASSERT_EQ(stat(name.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(readAll(name), "new");
        if (attributes) {
            char value[16] = {};
            EXPECT_EQ(getxattr(name.c_str(), "user.origin", value, sizeof value), 8);
            EXPECT_STREQ(value, "survey 7");
        }
        // Otherwise writeFile would truncate this same file in the second pass, with the attribute
        // already on it.
        ASSERT_EQ(unlink(name.c_str()), 0);
    }
}

TEST_F(StagedDocumentTest, TheListPutWhereTheDocumentGoesIsNotReplaced) {
    // Between the start and the rename another process puts the list under
    // the document's name: the rename looks at what it would replace, in
    // the folder held open, and leaves the list.
    for (const os::StagedFile::Way way : kWays) {
        SCOPED_TRACE(nameOf(way));
        const std::string list = dir_.file("list.txt");
        const std::string document = dir_.file("list.kml");
        writeFile(list, "7 42.5 23.25\n");
        source::SourceReader reader;
        reader.open(list);
        run::StagedDocument staged(way);
        documents::TextOutput output;
        // create is handed the open reader, which is what lets finish know the list again under
        // another name.
        staged.create(output, document, nullptr, &reader);
        output.write("new");
        // The rename moves the file itself, so the open reader and the document's name now stand
        // for one file, and list.txt is gone.
        ASSERT_EQ(rename(list.c_str(), document.c_str()), 0);
        const RunError error = caught([&] { staged.finish(output); });
        EXPECT_EQ(error.code, 5);
        EXPECT_EQ(error.site, FailSite::ResultIsSource);
        EXPECT_EQ(readAll(document), "7 42.5 23.25\n");
        // staged is still alive here, so the failing finish must itself have removed the named
        // way's hidden file, without waiting for the destructor.
        EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"list.kml"});
        ASSERT_EQ(unlink(document.c_str()), 0);
    }
}

TEST_F(StagedDocumentTest, TheLongestNameTheFolderTakesIsADocument) {
    for (const os::StagedFile::Way way : kWays) {
        SCOPED_TRACE(nameOf(way));
        // NAME_MAX is 255 on Linux. A hidden name with a dot on either side of the whole document
        // name, as in the first test, would need at least 257 bytes there, more than a folder
        // takes.
        for (const std::size_t length : {std::size_t(244), std::size_t(NAME_MAX)}) {
            const std::string name = dir_.file(std::string(length - 4, 'd') + ".kml");
            writeFile(name, "earlier");
            run::StagedDocument staged(way);
            documents::TextOutput output;
            staged.create(output, name);
            output.write("new");
            staged.finish(output);
            EXPECT_EQ(readAll(name), "new") << length;
            ASSERT_EQ(unlink(name.c_str()), 0);
        }
    }
}

TEST_F(StagedDocumentTest, ASignalThatEndsTheProgramLeavesNoNamedFile) {
    // The named way's hidden file is removed by the handler that either
    // mode installs, and the signal then ends the program as it would have.
    const std::pair<os::SignalMode, int> cases[] = {
        {os::SignalMode::CommandLine, SIGQUIT}, {os::SignalMode::CommandLine, SIGUSR1},
        {os::SignalMode::CommandLine, SIGALRM}, {os::SignalMode::CommandLine, SIGRTMIN},
        {os::SignalMode::Dialogue, SIGQUIT},    {os::SignalMode::Dialogue, SIGUSR1},
    };
    for (const auto& [mode, signal] : cases) {
        // A child for each case, since the signal has to end a process, and the handlers are
        // installed in the child alone.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            os::catchSignals(mode);
            run::StagedDocument staged(os::StagedFile::Way::Named);
            documents::TextOutput output;
            staged.create(output, dir_.file("points.kml"));
            // The exit codes tell the parent how far the child got: 3 when no hidden file was
            // made, 4 when the signal did not end it. _exit runs no destructors, so the file's
            // removal can come only from the handler.
            if (staged.temporaryName().empty()) _exit(3);
            // One byte over a batch, so that the file already holds written bytes when the signal
            // comes.
            output.write(std::string(documents::TextOutput::kBatch + 1, 'k'));
            raise(signal);
            _exit(4);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // The child must die of the signal itself: a handler that cleaned up and then called exit
        // would fail here.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal << " status " << status;
        EXPECT_EQ(namesIn(folder()), std::vector<std::string>{}) << signal;
    }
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
    // lstat looks at the link itself; stat would follow it and report the document.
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
    // A file renamed over the name would show here as a regular file instead of the character
    // device.
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST_F(StagedDocumentTest, ANameThatCannotBeCreatedFailsAtTheCreation) {
    ASSERT_EQ(mkdir(dir_.file("folder.kml").c_str(), 0755), 0);
    writeFile(dir_.file("file"), "");
    struct Case {
        std::string name;
        int code;
    };
    // Code 3 stands for a path with a part that is missing or is a plain file where a folder is
    // needed, 5 for a name that is itself a folder. The error must come from create, before any
    // text is written.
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

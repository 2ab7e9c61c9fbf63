// Files and names on this system: opening, describing, the names that stand
// for descriptors (only those the program was started with), and where a
// document's name leads.
#include "os/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "os/file_names.h"
#include "os/standard_streams.h"
#include "os/system_errors.h"
#include "support/temp_dir.h"

namespace {

using Kind = os::DocumentPlace::Kind;

// Built on the opener and closer under test, so a fault there shows in the tests that use this
// helper too. A failed ASSERT returns from this function only: the test that called it carries on
// and has to notice the absent file by its own checks.
void writeFile(const std::string& path, const std::string& bytes) {
    int fd = -1;
    ASSERT_EQ(os::openForWriting(path, false, fd), 0) << path;
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    ASSERT_EQ(os::closeFile(fd), 0);
}

TEST(Files, OpenDescribeAndFailWithTheSystemsNumbers) {
    testing_support::TempDir dir;
    const std::string name = dir.file("list.txt");
    writeFile(name, "1 2 3\n");
    int fd = -1;
    ASSERT_EQ(os::openForReading(name, false, fd), 0);
    EXPECT_TRUE((fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0) << "not inherited by a program started later";
    os::FileFacts facts;
    ASSERT_EQ(os::factsOf(fd, facts), 0);
    EXPECT_EQ(facts.kind, os::FileKind::Regular);
    EXPECT_EQ(facts.size, 6u);
    EXPECT_TRUE(facts.identified);
    // The buffer holds more than the six bytes written, so one read is expected to bring the whole
    // file. `got` starts at 99 so that a readSome which leaves it alone cannot pass for one that
    // counted.
    char buffer[16];
    std::size_t got = 99;
    ASSERT_EQ(os::readSome(fd, buffer, sizeof buffer, got), 0);
    EXPECT_EQ(std::string(buffer, got), "1 2 3\n");
    // The end of the file is a success with a count of 0, not an error number; a reading loop has
    // to stop on the count.
    ASSERT_EQ(os::readSome(fd, buffer, sizeof buffer, got), 0);
    EXPECT_EQ(got, 0u) << "the end";
    ASSERT_EQ(os::closeFile(fd), 0);

    // The openers are compared with the constants of `os`, checkWritable with errno's own ENOENT.
    // A missing folder on the way gives the same answer as a missing file.
    EXPECT_EQ(os::openForReading(dir.file("missing.txt"), false, fd), os::kErrorNotFound);
    EXPECT_EQ(os::openForWriting(dir.file("missing/x.kml"), false, fd), os::kErrorNotFound);
    EXPECT_EQ(os::openForWriting(dir.path().string(), false, fd), os::kErrorIsDirectory);
    EXPECT_EQ(os::checkWritable(name), 0);
    EXPECT_EQ(os::checkWritable(dir.file("missing.txt")), ENOENT);

    // The target is relative, so it is looked up from the folder the link lies in. With `false`
    // factsOfName describes the link itself, with `true` what the link leads to.
    ASSERT_EQ(symlink("list.txt", dir.file("link").c_str()), 0);
    ASSERT_EQ(os::factsOfName(dir.file("link"), false, facts), 0);
    EXPECT_EQ(facts.kind, os::FileKind::Link);
    ASSERT_EQ(os::factsOfName(dir.file("link"), true, facts), 0);
    EXPECT_EQ(facts.kind, os::FileKind::Regular);
    ASSERT_EQ(os::factsOfName(dir.path().string(), true, facts), 0);
    EXPECT_EQ(facts.kind, os::FileKind::Directory);
    ASSERT_EQ(os::factsOfName("/dev/null", true, facts), 0);
    EXPECT_EQ(facts.kind, os::FileKind::CharacterDevice);
}

TEST(Files, AFifoIsOpenedWithoutWaitingForItsOtherEnd) {
    testing_support::TempDir dir;
    // The order of the opens is the test: a writer with no reader, then a reader with no writer,
    // then a writer while that reader is still open. Closing `fd` earlier would turn the last open
    // back into the refused case.
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int fd = -1;
    // Nobody reads it: refused at once, not waited for.
    EXPECT_EQ(os::openForWriting(fifo, true, fd), os::kErrorNoReader);
    // Nobody writes it: opened at once, and the descriptor blocks again.
    ASSERT_EQ(os::openForReading(fifo, true, fd), 0);
    // A descriptor left non-blocking would make later reads fail with EAGAIN whenever the writer
    // is slow, instead of waiting for data.
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    int writer = -1;
    ASSERT_EQ(os::openForWriting(fifo, true, writer), 0) << "a reader is there now";
    os::FileFacts facts;
    ASSERT_EQ(os::factsOf(writer, facts), 0);
    EXPECT_EQ(facts.kind, os::FileKind::Pipe);
    // writtenFrom answers false for a pipe, which has no file position; the offset is not looked
    // at then.
    std::uint64_t offset = 0;
    EXPECT_FALSE(os::writtenFrom(writer, offset)) << "a pipe cannot be written over";
    os::closeFile(writer);
    os::closeFile(fd);
}

TEST(FileNames, NamesThatStandForADescriptor) {
    struct Case {
        const char* name;
        // nullopt: the name stands for no descriptor and is an ordinary path.
        std::optional<int> descriptor;
    };
    // Descriptors 7 and 12 are not opened by this test, yet their numbers are expected: the answer
    // comes from the name, not from what is open. A prefix without a number, or with a letter in
    // front of it, gives none, and so does a bare "stdout" without its folder.
    const Case cases[] = {
        {"/dev/stdin", 0},      {"/dev/stdout", 1},  {"/dev/stderr", 2},        {"/dev/fd/7", 7},
        {"/proc/self/fd/12", 12}, {"/dev/fd/", std::nullopt}, {"/dev/fd/x1", std::nullopt},
        {"/dev/null", std::nullopt}, {"stdout", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(os::descriptorNamed(c.name), c.descriptor) << c.name;
    testing_support::TempDir dir;
    ASSERT_EQ(symlink("/dev/stdout", dir.file("out").c_str()), 0);
    EXPECT_EQ(os::descriptorNamed(dir.file("out")), 1) << "a link to one is that descriptor";
}

TEST(FileNames, WhereADocumentsNameLeads) {
    testing_support::TempDir dir;
    writeFile(dir.file("old.kml"), "x");
    // Three links with relative targets: one to a file that exists, one to a name not there yet,
    // one to itself. Following the last has no end, which the system reports as ELOOP.
    ASSERT_EQ(symlink("old.kml", dir.file("to-old.kml").c_str()), 0);
    ASSERT_EQ(symlink("later.kml", dir.file("to-later.kml").c_str()), 0);
    ASSERT_EQ(symlink("loop.kml", dir.file("loop.kml").c_str()), 0);
    struct Case {
        std::string name;
        Kind kind;
        std::string leaf;  // File, New
        int error;         // Failed
    };
    // A link is followed to the name it leads to even when nothing is there: "to-later.kml" gives
    // New with the leaf "later.kml", so the document would be created at the target and the link
    // kept. "old.kml/x" uses a regular file as a folder, hence ENOTDIR.
    const Case cases[] = {
        {dir.file("old.kml"), Kind::File, "old.kml", 0},
        {dir.file("new.kml"), Kind::New, "new.kml", 0},
        {dir.file("to-old.kml"), Kind::File, "old.kml", 0},
        {dir.file("to-later.kml"), Kind::New, "later.kml", 0},
        {dir.file("loop.kml"), Kind::Failed, "", ELOOP},
        {dir.path().string(), Kind::Folder, "", 0},
        {dir.file("old.kml/x"), Kind::Failed, "", ENOTDIR},
        {"/dev/null", Kind::Direct, "", 0},
        {"/dev/stdout", Kind::Descriptor, "", 0},
        {"", Kind::Failed, "", ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const os::DocumentPlace place = os::placeOfDocument(c.name);
        EXPECT_EQ(place.kind, c.kind);
        // The links lead to names in their own folder, so each File or New row expects the same
        // folder whether or not a link was followed.
        if (c.kind == Kind::File || c.kind == Kind::New) {
            EXPECT_EQ(place.leaf, c.leaf);
            EXPECT_EQ(place.folder, dir.path().string());
        }
        // The error is compared for Failed rows alone; the 0 in the other rows is a filler.
        if (c.kind == Kind::Failed) {
            EXPECT_EQ(place.error, c.error);
        }
    }
}

// In a child: `step` with the descriptors the child was "started" with
// noted, as a program's start notes them; the child's exit status is the
// number of checks that failed.
template <typename Step>
int inAStartedChild(Step step) {
    const pid_t child = fork();
    // _exit ends the child on the spot: it neither returns into the test runner, which would go on
    // with the remaining tests twice, nor flushes output buffers copied from the parent.
    if (child == 0) _exit(step());
    int status = 0;
    waitpid(child, &status, 0);
    // 100 stands for a child ended by a signal, which has no exit status to pass on.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST(FileNames, OnlyADescriptorOpenAtTheStartIsOneANameCanMean) {
    testing_support::TempDir dir;
    writeFile(dir.file("list.txt"), "1 2 3\n");
    const int failures = inAStartedChild([&] {
        int found = -1;
        // 50, 51 and 52 tell a preparation that failed from failed checks, of which there are at
        // most 3 + 4 * 4 + 1 = 20.
        if (os::openForReading(dir.file("list.txt"), false, found) != 0) return 50;
        // This call divides the descriptors: `found` is open before it and counts as inherited,
        // while `own` and the pipe are opened after it. Moving any of the opens across it changes
        // what the test says.
        os::openMissingStandardStreams();  // the start: `found` is inherited
        int own = -1;
        if (os::openForReading(dir.file("list.txt"), false, own) != 0) return 51;
        int pipeEnds[2] = {-1, -1};
        if (pipe2(pipeEnds, O_CLOEXEC) != 0) return 52;
        int failed = 0;
        auto name = [](int fd) { return "/dev/fd/" + std::to_string(fd); };
        // Inherited: a name means it.
        failed += !os::identityOfDescriptor(found).has_value();
        failed += !os::placeOfDocument(name(found)).id.has_value();
        int again = -1;
        failed += os::openForReading(name(found), false, again) != 0;
        // Opened by the program itself, the wake pipe's kind among them: no
        // name means it, as a descriptor not open at all.
        for (const int fd : {own, pipeEnds[0], pipeEnds[1], 999}) {
            failed += os::identityOfDescriptor(fd).has_value();
            const os::DocumentPlace place = os::placeOfDocument(name(fd));
            // The name still has the form of a descriptor's name, so the kind stays Descriptor;
            // what shows that it means nothing here is the lacking id.
            failed += place.kind != Kind::Descriptor || place.id.has_value();
            int opened = -1;
            // Both openers refuse with "not found", although the system itself could open such a
            // name for a descriptor that is open. The second call takes the /proc spelling, so
            // both forms are covered.
            failed += os::openForReading(name(fd), false, opened) != os::kErrorNotFound;
            failed += os::openForWriting("/proc/self/fd/" + std::to_string(fd), false, opened) != os::kErrorNotFound;
        }
        // The standard streams were there from the start.
        failed += !os::identityOfDescriptor(1).has_value();
        return failed;
    });
    EXPECT_EQ(failures, 0);
}

}  // namespace

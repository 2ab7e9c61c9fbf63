// The result file: 128-byte blocks, character devices written at once, a
// destructor that writes nothing, and the error numbers of each failure.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "errors/run_error.h"
#include "kml/text_output.h"
#include "support/caught_error.h"
#include "support/recording_sink.h"
#include "support/descriptor_limit.h"

namespace {

using errors::FailSite;
using output_support::readAll;
using output_support::RecordingSink;
using output_support::SinkLog;
using output_support::TempDir;
using errors::RunError;

// The letters repeat every 26 bytes and a block has 128, which is no multiple of 26, so a lost,
// doubled or swapped block changes the text. A shorter call gives the beginning of a longer one:
// bytesOf(128) is the first block of bytesOf(200).
std::string bytesOf(std::size_t size, char first = 'a') {
    std::string text(size, ' ');
    for (std::size_t i = 0; i < size; ++i) text[i] = char(first + i % 26);
    return text;
}

RunError errorOf(const std::function<void()>& step) { return testing_support::caughtRunError(step); }

// The counts are chosen to stop one byte short of a block: 100 bytes, 2 for the line end and 25
// more make 127. One further byte must send the block at once, without waiting for the next write.
TEST(TextOutputBlocks, NothingGoesOutBeforeABlockIsFull) {
    SinkLog log;
    kml::TextOutput out;
    out.createOn(std::make_unique<RecordingSink>(log, false));
    const std::string text = bytesOf(300);
    out.write(text.substr(0, 100));
    out.lineEnd();
    out.write(text.substr(100, 25));
    EXPECT_TRUE(log.pieces.empty()) << "127 bytes are still one block";
    out.write(text.substr(125, 1));
    ASSERT_EQ(log.pieces.size(), 1u);
    EXPECT_EQ(log.pieces[0], text.substr(0, 100) + "\r\n" + text.substr(100, 26));
    // One large write fills and sends blocks as it goes.
    out.write(text);
    // The 300 bytes start on an empty block: two full blocks of 128 go out during the write and 44
    // bytes wait for close.
    ASSERT_EQ(log.pieces.size(), 3u);
    EXPECT_EQ(log.pieces[1].size(), 128u);
    EXPECT_EQ(log.pieces[2].size(), 128u);
    EXPECT_FALSE(log.closed);
    out.close();
    ASSERT_EQ(log.pieces.size(), 4u);
    EXPECT_EQ(log.pieces[3].size(), 44u) << "close sends the rest";
    EXPECT_TRUE(log.closed);
    EXPECT_EQ(log.all(), text.substr(0, 100) + "\r\n" + text.substr(100, 26) + text);
}

// Four pieces are expected from four writes by coincidence: the empty write adds none, and the 200
// bytes are still cut at the block size, into 128 and 72.
TEST(TextOutputBlocks, CharacterDeviceGetsEachWriteAtOnce) {
    SinkLog log;
    kml::TextOutput out;
    out.createOn(std::make_unique<RecordingSink>(log, true));
    out.write("<Point>");
    out.lineEnd();
    out.write("");
    const std::string long_text = bytesOf(200);
    out.write(long_text);
    EXPECT_EQ(log.pieces, (std::vector<std::string>{"<Point>", "\r\n", long_text.substr(0, 128),
                                                    long_text.substr(128)}));
    out.close();
    EXPECT_EQ(log.pieces.size(), 4u) << "nothing was left for close";
    EXPECT_TRUE(log.closed);
}

// Of the 200 bytes, the first 128 left during the write itself. The other 72 must vanish with the
// object, and the sink must not be told to close.
TEST(TextOutputBlocks, DestructorWritesNothing) {
    SinkLog log;
    {
        kml::TextOutput out;
        out.createOn(std::make_unique<RecordingSink>(log, false));
        out.write(bytesOf(200));
    }
    ASSERT_EQ(log.pieces.size(), 1u);
    EXPECT_EQ(log.pieces[0], bytesOf(128));
    EXPECT_FALSE(log.closed);

    // The same on a real file: a stopped run leaves the blocks that went out.
    TempDir dir;
    const std::string path = dir.file("cut.kml");
    {
        kml::TextOutput out;
        out.create(path);
        out.write(bytesOf(300));
    }
    // Two blocks of 128 reached the file; the last 44 bytes were still held and are lost.
    EXPECT_EQ(readAll(path), bytesOf(256));
}

TEST(TextOutputFile, CreatesOrEmptiesWithTheWholeName) {
    TempDir dir;
    // Far past 79 characters: a cut name would be another file.
    const std::string path = dir.file(std::string(150, 'n') + ".kml");
    {
        // The old content is much longer than the new, so if the file were not emptied, its
        // remaining bytes would follow the 7 new ones.
        std::ofstream old(path, std::ios::binary);
        old << bytesOf(1000);
    }
    // The mask belongs to the whole process, so it is put back before the first assertion that
    // could leave the test early. It takes write from the group and everything from others: 0666
    // becomes 0640.
    const mode_t oldMask = umask(027);
    const std::string other = dir.file("fresh.kml");
    kml::TextOutput out;
    out.create(other);
    out.write("x");
    out.close();
    umask(oldMask);
    struct stat st{};
    ASSERT_EQ(stat(other.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "0666 under the umask";

    kml::TextOutput again;
    again.create(path);
    again.write("short");
    again.lineEnd();
    again.close();
    EXPECT_EQ(readAll(path), "short\r\n");
}

TEST(TextOutputFile, EmptyNameWritesStandardOutputAndLeavesItOpen) {
    TempDir dir;
    const std::string path = dir.file("stdout.kml");
    // Keeps the real standard output reachable while descriptor 1 points to the file.
    const int saved = dup(STDOUT_FILENO);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    dup2(fd, STDOUT_FILENO);
    close(fd);
    // Noted here and checked only after standard output is restored, since the test library prints
    // its failures there and they would otherwise land in the file being compared.
    bool stillOpen = false;
    {
        kml::TextOutput out;
        out.create("");
        // One full block and two bytes more, so both the sending during a write and the sending at
        // close are covered.
        out.write(bytesOf(130));
        out.close();
        stillOpen = fcntl(STDOUT_FILENO, F_GETFD) != -1;
    }
    dup2(saved, STDOUT_FILENO);
    close(saved);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(readAll(path), bytesOf(130));
}

// Each `fails` sets up its own trouble, provokes it, restores what it changed in the process and
// returns the error, so the cases can share one loop of checks.
struct FailureCase {
    const char* what;
    std::function<RunError()> fails;
    int code;
    FailSite site;
};

TEST(TextOutputFile, FailuresCarryTheirNumbers) {
    TempDir dir;
    // By default the signal would end the test process at the write to the broken pipe; ignored,
    // it lets the write fail with EPIPE.
    std::signal(SIGPIPE, SIG_IGN);  // as the programs do
    // The lambdas refer to `dir` and run only in the loop at the end, while the folder still
    // exists.
    const std::vector<FailureCase> cases = {
        {"a directory on the path is missing",
         [&] {
             kml::TextOutput out;
             return errorOf([&] { out.create(dir.file("missing/list.kml")); });
         },
         3, FailSite::ResultCreate},
        {"a file where a directory should be",
         [&] {
             // The temporary stream is closed at the end of this statement, so the plain file is
             // in place before create tries to go through it.
             std::ofstream(dir.file("plain")) << "x";
             kml::TextOutput out;
             return errorOf([&] { out.create(dir.file("plain/list.kml")); });
         },
         3, FailSite::ResultCreate},
        {"every file descriptor in use: too many open files",
         [&] {
             return testing_support::withNoDescriptorLeft([&] {
                 kml::TextOutput out;
                 return errorOf([&] { out.create(dir.file("list.kml")); });
             });
         },
         4, FailSite::ResultCreate},
        {"the name is a directory",
         [&] {
             kml::TextOutput out;
             return errorOf([&] { out.create(dir.file("")); });
         },
         5, FailSite::ResultCreate},
        {"a full character device: its own reason, at the first write to it",
         [&] {
             kml::TextOutput out;
             // Opening the device succeeds and stays outside errorOf, so the error caught can come
             // only from the write. One byte is enough, as a character device is not made to wait
             // for a full block.
             out.create("/dev/full");
             return errorOf([&] { out.write("<"); });
         },
         ENOSPC, FailSite::ResultWrite},
        {"a pipe nobody reads: its own number, when the block goes out",
         [&] {
             int ends[2];
             EXPECT_EQ(pipe(ends), 0);
             // Without a reader the write must fail; with this end open, the 100 bytes would
             // simply fit in the pipe.
             close(ends[0]);
             const int saved = dup(STDOUT_FILENO);
             dup2(ends[1], STDOUT_FILENO);
             close(ends[1]);
             kml::TextOutput out;
             out.create("");
             // Less than a block, and a pipe is no character device, so nothing is sent yet and
             // the failure belongs to close.
             out.write(bytesOf(100));
             const RunError error = errorOf([&] { out.close(); });
             dup2(saved, STDOUT_FILENO);
             close(saved);
             return error;
         },
         EPIPE, FailSite::ResultWrite},
        {"a file at its size limit: disk full, after the part that fitted",
         [&] {
             // The default action of this signal, too, would end the process when the limit is
             // hit.
             std::signal(SIGXFSZ, SIG_IGN);  // as the programs do
             rlimit saved{};
             getrlimit(RLIMIT_FSIZE, &saved);
             rlimit small = saved;
             // Only the soft limit is lowered; with the hard limit untouched, the process may
             // raise it again without privileges.
             small.rlim_cur = 200;
             setrlimit(RLIMIT_FSIZE, &small);
             kml::TextOutput out;
             out.create(dir.file("limited.kml"));
             // The first 128 bytes go out here and fit. Close then has 122 left, of which only 72
             // fit below the limit of 200.
             out.write(bytesOf(250));
             const RunError error = errorOf([&] { out.close(); });
             // The limit holds for every file the process writes, so it is lifted before the
             // checks can report anything.
             setrlimit(RLIMIT_FSIZE, &saved);
             EXPECT_EQ(readAll(dir.file("limited.kml")), bytesOf(200));
             return error;
         },
         101, FailSite::ResultWrite},
    };
    for (const auto& c : cases) {
        const RunError error = c.fails();
        EXPECT_EQ(error.code, c.code) << c.what;
        EXPECT_EQ(error.site, c.site) << c.what;
    }
}

}  // namespace

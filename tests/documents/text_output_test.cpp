// The result file: whole blocks in batches, character devices written at
// once, a stop that writes out the whole blocks and never the partial one,
// and the error numbers of each failure.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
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
#include "documents/text_output.h"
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

// The letters repeat every 26 bytes, so a lost, doubled or misplaced piece shows up unless it
// moves the text by a multiple of 26. A shorter result is also the start of a longer one, which
// lets tests compare against a prefix.
std::string bytesOf(std::size_t size, char first = 'a') {
    std::string text(size, ' ');
    for (std::size_t i = 0; i < size; ++i) text[i] = char(first + i % 26);
    return text;
}

RunError errorOf(const std::function<void()>& step) { return testing_support::caughtRunError(step); }

constexpr std::size_t kBlock = documents::TextOutput::kBlock;
constexpr std::size_t kBatch = documents::TextOutput::kBatch;

// Writes `text` in pieces of varying size, some through write() and some
// formed in place, as the documents do.
void writeInPieces(documents::TextOutput& out, const std::string& text) {
    std::size_t at = 0;
    for (std::size_t i = 0; at < text.size(); ++i) {
        // The sizes run 1, 38, 75, 112 and so on; as 37 and 300 share no factor, they pass through
        // every length from 1 to 300 before repeating. The minimum cuts the last piece to what is
        // left.
        const std::size_t size = std::min<std::size_t>({text.size() - at, 1 + (i * 37) % 300});
        if (i % 3 == 0) {
            // Forming in place takes two calls: reserve gives room for the stated size, and commit
            // takes the pointer just past the last byte filled in, not a length.
            char* p = out.reserve(size);
            std::memcpy(p, text.data() + at, size);
            out.commit(p + size);
        } else {
            out.write(text.substr(at, size));
        }
        at += size;
    }
}

TEST(TextOutputBatches, FilesGetWholeBatchesAndCloseSendsTheRest) {
    SinkLog log;
    documents::TextOutput out;
    out.createOn(std::make_unique<RecordingSink>(log, false));
    // Past three batches by more than the room held after a batch.
    const std::string text = bytesOf(3 * kBatch + 2000);
    writeInPieces(out, text.substr(0, kBatch));
    EXPECT_TRUE(log.pieces.empty()) << "a full batch is held until more comes";
    // The remaining 2 * kBatch + 2000 bytes push out the held batch and two more, leaving 2000
    // bytes for close.
    writeInPieces(out, text.substr(kBatch));
    ASSERT_EQ(log.pieces.size(), 3u);
    for (const std::string& piece : log.pieces) EXPECT_EQ(piece.size(), kBatch);
    EXPECT_FALSE(log.closed);
    out.close();
    ASSERT_EQ(log.pieces.size(), 4u);
    EXPECT_EQ(log.pieces[3].size(), 2000u) << "close sends the rest";
    EXPECT_TRUE(log.closed);
    EXPECT_EQ(log.all(), text);
}

TEST(TextOutputBatches, ATerminalGetsEachWriteAtOnce) {
    SinkLog log;
    documents::TextOutput out;
    out.createOn(std::make_unique<RecordingSink>(log, true));
    out.write("<Point>");
    out.lineEnd();
    // An empty write must not reach the sink, or the list below would hold an empty piece.
    out.write("");
    const std::string long_text = bytesOf(300);
    out.write(long_text);
    char* p = out.reserve(200);
    std::memcpy(p, long_text.data(), 200);
    out.commit(p + 200);
    // Long writes are cut into 128 bytes at most: 300 gives 128, 128 and 44, and the 200 formed in
    // place give 128 and 72. With the tag and the line end that makes seven pieces.
    EXPECT_EQ(log.pieces, (std::vector<std::string>{"<Point>", "\r\n", long_text.substr(0, 128),
                                                    long_text.substr(128, 128), long_text.substr(256),
                                                    long_text.substr(0, 128), long_text.substr(128, 72)}));
    out.close();
    EXPECT_EQ(log.pieces.size(), 7u) << "nothing was left for close";
    EXPECT_TRUE(log.closed);
}

// Any other device: the first write at once (where /dev/full fails), then
// batches as a file; a stop leaves the document's whole blocks, counted from
// the document's start, not from the end of that first write.
TEST(TextOutputBatches, ADeviceGetsItsFirstWriteAtOnceThenBatches) {
    const std::string text = bytesOf(5 + kBatch + 1500);  // past the room held after a batch
    SinkLog log;
    {
        documents::TextOutput out;
        // The flags ask for a sink that is not immediate yet is a device, the case between a file
        // and a terminal.
        out.createOn(std::make_unique<RecordingSink>(log, false, true));
        out.write(text.substr(0, 5));
        EXPECT_EQ(log.pieces, std::vector<std::string>{text.substr(0, 5)});
        writeInPieces(out, text.substr(5));
        ASSERT_EQ(log.pieces.size(), 2u);
        // The batch starts afresh after the five bytes already sent and is still a full kBatch
        // long.
        EXPECT_EQ(log.pieces[1], text.substr(5, kBatch));
    }
    // Leaving the scope without close is the stop. The division drops the remainder, so the total
    // is a multiple of kBlock; counting from byte five instead would leave five bytes too many or
    // a block cut elsewhere.
    EXPECT_EQ(log.all(), text.substr(0, text.size() / kBlock * kBlock));
}

// Stopped after `size` bytes, with or without a batch sent before: the
// destination holds the whole blocks, never the partial one.
TEST(TextOutputBatches, AStopWritesOutTheWholeBlocksOnly) {
    // The sizes sit on both sides of the block and batch boundaries: kBlock - 1 must leave
    // nothing, while kBlock and kBlock + 1 both leave one block.
    const std::size_t sizes[] = {0,          1,          kBlock - 1,     kBlock,         kBlock + 1,
                                 kBatch - 1, kBatch,     kBatch + 1,     kBatch + kBlock - 1,
                                 kBatch + kBlock, 2 * kBatch + 5 * kBlock + 3};
    TempDir dir;
    for (const std::size_t size : sizes) {
        const std::string text = bytesOf(size);
        const std::string whole = text.substr(0, size / kBlock * kBlock);
        SinkLog log;
        {
            documents::TextOutput out;
            out.createOn(std::make_unique<RecordingSink>(log, false));
            writeInPieces(out, text);
        }
        EXPECT_EQ(log.all(), whole) << size << " bytes formed";
        // A stop must not close the sink, which would mark a cut document as finished.
        EXPECT_FALSE(log.closed);

        // The same on a real file, and after writeOutWholeBlocks the
        // destructor has nothing left to add.
        const std::string path = dir.file("cut.kml");
        {
            documents::TextOutput out;
            out.create(path);
            writeInPieces(out, text);
            out.writeOutWholeBlocks();
            // This reads the file while the output still exists, so the bytes must have come from
            // writeOutWholeBlocks. The second reading, after the scope, shows that the destructor
            // does not write them again.
            EXPECT_EQ(readAll(path), whole) << size << " bytes formed";
        }
        EXPECT_EQ(readAll(path), whole) << size << " bytes formed";
    }
}

// A sink that fails at its n-th write, recording the ones before.
class FailingSink final : public documents::ByteSink {
public:
    // failAt counts from one, so 1 makes the very first write fail.
    FailingSink(SinkLog& log, int failAt) : log_(log), failAt_(failAt) {}
    void put(const char* data, std::size_t size) override {
        // Only the write numbered failAt fails, and its bytes are not recorded. A later attempt
        // would succeed and land in the log, which is how an unwanted retry is found.
        if (++puts_ == failAt_) errors::fail(errors::kShortWrite, FailSite::ResultWrite);
        log_.pieces.emplace_back(data, size);
    }
    // Not being immediate makes the output collect batches as it does for a file.
    bool immediate() const override { return false; }
    void close() override { log_.closed = true; }

private:
    SinkLog& log_;
    int failAt_;
    int puts_ = 0;
};

TEST(TextOutputBatches, NothingMoreGoesOutAfterAFailedWrite) {
    for (int failAt = 1; failAt <= 2; ++failAt) {
        SinkLog log;
        {
            documents::TextOutput out;
            out.createOn(std::make_unique<FailingSink>(log, failAt));
            // Three batches of text are enough to reach the second write: a full batch waits for
            // more bytes, so two go out and the third is held.
            const RunError error = errorOf([&] { writeInPieces(out, bytesOf(3 * kBatch)); });
            EXPECT_EQ(error.code, 101);
            // Neither a stop nor the destructor tries again.
            out.writeOutWholeBlocks();
        }
        // Failing at write 1 leaves nothing, and failing at write 2 leaves exactly the first
        // batch.
        EXPECT_EQ(log.all(), bytesOf(kBatch * std::size_t(failAt - 1))) << "failing at write " << failAt;
    }
}

TEST(TextOutputFile, CreatesOrEmptiesWithTheWholeName) {
    TempDir dir;
    // Far past 79 characters: a cut name would be another file.
    const std::string path = dir.file(std::string(150, 'n') + ".kml");
    {
        // The old content is longer than the new, so a file that was not emptied would show
        // leftover letters after "short".
        std::ofstream old(path, std::ios::binary);
        old << bytesOf(1000);
    }
    // The umask belongs to the whole process, hence the restoring below. With 027, a mode of 0666
    // loses group write and all access for others, which is 0640.
    const mode_t oldMask = umask(027);
    const std::string other = dir.file("fresh.kml");
    documents::TextOutput out;
    out.create(other);
    out.write("x");
    out.close();
    umask(oldMask);
    struct stat st{};
    ASSERT_EQ(stat(other.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "0666 under the umask";

    documents::TextOutput again;
    again.create(path);
    again.write("short");
    again.lineEnd();
    again.close();
    EXPECT_EQ(readAll(path), "short\r\n");
}

TEST(TextOutputFile, EmptyNameWritesStandardOutputAndLeavesItOpen) {
    TempDir dir;
    const std::string path = dir.file("stdout.kml");
    // The duplicate keeps the real standard output reachable while descriptor 1 points at the
    // file.
    const int saved = dup(STDOUT_FILENO);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    dup2(fd, STDOUT_FILENO);
    close(fd);
    bool stillOpen = false;
    {
        documents::TextOutput out;
        out.create("");
        out.write(bytesOf(130));
        out.close();
        // F_GETFD fails on a closed descriptor. The answer is kept in a variable and checked after
        // the restoring, so that a failure message goes to the real output and not into the file.
        stillOpen = fcntl(STDOUT_FILENO, F_GETFD) != -1;
    }
    dup2(saved, STDOUT_FILENO);
    close(saved);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(readAll(path), bytesOf(130));
}

// One failure to provoke: the function sets up its own conditions, puts back what it changed in
// the process and returns the error, which the loop compares with the code and site.
struct FailureCase {
    const char* what;
    std::function<RunError()> fails;
    int code;
    FailSite site;
};

TEST(TextOutputFile, FailuresCarryTheirNumbers) {
    TempDir dir;
    // By default SIGPIPE ends the process; when it is ignored, the write returns EPIPE and can be
    // reported.
    std::signal(SIGPIPE, SIG_IGN);  // as the programs do
    const std::vector<FailureCase> cases = {
        {"a directory on the path is missing",
         [&] {
             documents::TextOutput out;
             return errorOf([&] { out.create(dir.file("missing/list.kml")); });
         },
         3, FailSite::ResultCreate},
        {"a file where a directory should be",
         [&] {
             // The temporary stream closes at the end of the statement, so the file exists before
             // create tries to pass through it as a directory.
             std::ofstream(dir.file("plain")) << "x";
             documents::TextOutput out;
             return errorOf([&] { out.create(dir.file("plain/list.kml")); });
         },
         3, FailSite::ResultCreate},
        {"every file descriptor in use: too many open files",
         [&] {
             // The output is made and used inside the callback because descriptors are short only
             // while it runs.
             return testing_support::withNoDescriptorLeft([&] {
                 documents::TextOutput out;
                 return errorOf([&] { out.create(dir.file("list.kml")); });
             });
         },
         4, FailSite::ResultCreate},
        {"the name is a directory",
         [&] {
             documents::TextOutput out;
             return errorOf([&] { out.create(dir.file("")); });
         },
         5, FailSite::ResultCreate},
        {"a full character device: its own reason, at the first write to it",
         [&] {
             documents::TextOutput out;
             // /dev/full opens normally and refuses writes, so create stands outside errorOf. One
             // byte is enough, as a device gets its first write at once.
             out.create("/dev/full");
             return errorOf([&] { out.write("<"); });
         },
         ENOSPC, FailSite::ResultWrite},
        {"a pipe nobody reads: its own number, when the block goes out",
         [&] {
             int ends[2];
             EXPECT_EQ(pipe(ends), 0);
             // Closing the reading end first leaves the pipe with no reader, which makes a write
             // to it fail.
             close(ends[0]);
             const int saved = dup(STDOUT_FILENO);
             dup2(ends[1], STDOUT_FILENO);
             close(ends[1]);
             documents::TextOutput out;
             out.create("");
             // These 100 bytes are only held, so the failure comes from close.
             out.write(bytesOf(100));
             const RunError error = errorOf([&] { out.close(); });
             // Standard output is put back before returning, so the checks in the loop can print.
             dup2(saved, STDOUT_FILENO);
             close(saved);
             return error;
         },
         EPIPE, FailSite::ResultWrite},
        {"a file at its size limit: disk full, after the part that fitted",
         [&] {
             std::signal(SIGXFSZ, SIG_IGN);  // as the programs do
             rlimit saved{};
             getrlimit(RLIMIT_FSIZE, &saved);
             rlimit small = saved;
             // Only the soft limit is lowered; the hard one stays, so the process may raise it
             // again afterwards.
             small.rlim_cur = 200;
             setrlimit(RLIMIT_FSIZE, &small);
             documents::TextOutput out;
             out.create(dir.file("limited.kml"));
             out.write(bytesOf(250));
             // The system takes 200 of the 250 bytes and no more. That is reported as 101, the
             // code for a short write, and the part that fitted stays in the file.
             const RunError error = errorOf([&] { out.close(); });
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

// The one write loop: over a scripted write that takes part, nothing or
// fails, and over the system's own descriptors.
#include "os/write_all.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "os/files.h"
#include "os/system_errors.h"
#include "support/temp_dir.h"

namespace {

// One scripted answer: how many bytes the call takes, or the error it gives.
struct Answer {
    std::size_t takes;
    int error = 0;
};

// A write that answers from its script, keeps what it took, and takes all
// once the script runs out.
struct ScriptedWrite {
    std::vector<Answer> script;
    std::string taken;
    std::size_t calls = 0;

    // The object comes in as `target`, so this can be handed over as a plain function pointer. On
    // an error it returns before setting `taken` and keeps no bytes, though the call is still
    // counted.
    static int once(void* target, const char* data, std::size_t size, std::size_t& taken) {
        ScriptedWrite& self = *static_cast<ScriptedWrite*>(target);
        const Answer answer = self.calls < self.script.size() ? self.script[self.calls] : Answer{size};
        ++self.calls;
        if (answer.error != 0) return answer.error;
        taken = answer.takes < size ? answer.takes : size;
        self.taken.append(data, taken);
        return 0;
    }
};

TEST(WriteAll, CarriesOnAfterShortWritesAndStopsAtNothingTakenOrAFailure) {
    const std::string text = "0123456789abcdef";
    struct Case {
        const char* what;
        std::vector<Answer> script;
        int error;               // what the loop returns
        std::size_t written;     // what it says went out
        std::size_t calls;
    };
    // The text has 16 bytes. In "short, then the rest" the calls take 5, then 7 of the 11 left,
    // and the third finds the script used up and takes the last 4. An answer of 0 bytes without an
    // error comes back as kErrorNoSpace, with no further call.
    const Case cases[] = {
        {"all at once", {}, 0, 16, 1},
        {"one byte at a time", std::vector<Answer>(16, Answer{1}), 0, 16, 16},
        {"short, then the rest", {{5}, {7}}, 0, 16, 3},
        {"a write that takes nothing", {{5}, {0}}, os::kErrorNoSpace, 5, 2},
        {"nothing from the start", {{0}}, os::kErrorNoSpace, 0, 1},
        {"a failure after a short write", {{3}, {0, EIO}}, EIO, 3, 2},
        {"a failure first", {{0, EBADF}}, EBADF, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedWrite write{c.script, {}, 0};
        // A count no case expects, so a loop that never sets it fails even where nothing went out.
        std::size_t written = 99;
        EXPECT_EQ(os::writeAllWith(ScriptedWrite::once, &write, text.data(), text.size(), &written), c.error);
        EXPECT_EQ(written, c.written);
        // A prefix of the text shows that each call began where the one before it ended, with no
        // byte skipped or sent twice.
        EXPECT_EQ(write.taken, text.substr(0, c.written));
        EXPECT_EQ(write.calls, c.calls);
    }
    ScriptedWrite none;
    EXPECT_EQ(os::writeAllWith(ScriptedWrite::once, &none, text.data(), 0), 0);
    EXPECT_EQ(none.calls, 0u) << "nothing to write: no call";
}

TEST(WriteAll, WritesToTheSystemsDescriptorsWithTheirErrors) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // Small enough for the pipe to hold: this thread reads only after writeAll() has returned, so
    // a text beyond the pipe's room would block here for good.
    const std::string text(3000, 'x');
    std::size_t written = 0;
    EXPECT_EQ(os::writeAll(ends[1], text.data(), text.size(), &written), 0);
    EXPECT_EQ(written, text.size());
    std::string got(text.size(), '\0');
    EXPECT_EQ(read(ends[0], got.data(), got.size()), ssize_t(text.size()));
    EXPECT_EQ(got, text);
    close(ends[0]);
    close(ends[1]);
    // The descriptor is closed and nothing was opened since, hence EBADF. `written` still holds
    // 3000 from the write above, so the 0 below shows that a failing call resets it.
    EXPECT_EQ(os::writeAll(ends[1], text.data(), text.size(), &written), EBADF);
    EXPECT_EQ(written, 0u);
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full < 0) GTEST_SKIP() << "no /dev/full on this system";
    EXPECT_EQ(os::writeAll(full, text.data(), text.size()), ENOSPC);
    close(full);
}

TEST(WriteAll, WritesAtAnOffsetAndLeavesWhereTheNextWriteGoes) {
    testing_support::TempDir folder;
    const std::string name = folder.file("f");
    int fd = -1;
    ASSERT_EQ(os::openForWriting(name, false, fd), 0);
    ASSERT_EQ(os::writeAll(fd, "hello, world", 12), 0);
    EXPECT_EQ(os::writeAt(fd, 7, "there", 5), 0);
    EXPECT_EQ(os::writeAt(fd, 0, "H", 1), 0);
    ASSERT_EQ(os::writeAll(fd, "!", 1), 0);  // still after "world"
    // 12 bytes and then 1 written in sequence put the next write at 13; had the writes at an
    // offset moved the position, the "!" would have landed at 1.
    std::uint64_t next = 0;
    ASSERT_TRUE(os::writtenFrom(fd, next));
    EXPECT_EQ(next, 13u);
    os::cutAt(fd, 5);
    ASSERT_EQ(os::closeFile(fd), 0);
    int in = -1;
    ASSERT_EQ(os::openForReading(name, false, in), 0);
    char buffer[64];
    std::size_t got = 0;
    ASSERT_EQ(os::readSome(in, buffer, sizeof buffer, got), 0);
    EXPECT_EQ(std::string(buffer, got), "Hello");
    os::closeFile(in);
    EXPECT_EQ(os::writeAt(in, 0, "x", 1), EBADF);
}

}  // namespace

// The platform seam's checks on Windows, run under Wine by test_os.py: the
// write loop over a scripted write and over WriteFile, files, the staging
// of a document, and the waits with their wake-up; with "serial NAME", a
// serial line as the seam reads it. The Windows build has no
// GoogleTest: each check that fails prints its line, and the exit status is
// how many failed. Run in an empty folder of its own.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <io.h>

#include "os/file_names.h"
#include "os/files.h"
#include "os/staged_file.h"
#include "os/stop.h"
#include "os/system_errors.h"
#include "os/waiting.h"
#include "os/windows/files_of_windows.h"
#include "os/windows/wide.h"
#include "os/write_all.h"

namespace {

int gFailed = 0;

void check(bool holds, const char* what, int line) {
    if (holds) return;
    std::printf("os_check.cpp:%d: %s\n", line, what);
    ++gFailed;
}
#define CHECK(condition) check((condition), #condition, __LINE__)

// --- the write loop ------------------------------------------------------------

struct Answer {
    std::size_t takes;
    int error;
};

// A write that answers from its script and takes all once it runs out.
struct ScriptedWrite {
    std::vector<Answer> script;
    std::string taken;
    std::size_t calls = 0;

    static int once(void* target, const char* data, std::size_t size, std::size_t& taken) {
        ScriptedWrite& self = *static_cast<ScriptedWrite*>(target);
        const Answer answer = self.calls < self.script.size() ? self.script[self.calls] : Answer{size, 0};
        ++self.calls;
        if (answer.error != 0) return answer.error;
        taken = answer.takes < size ? answer.takes : size;
        self.taken.append(data, taken);
        return 0;
    }
};

void theWriteLoop() {
    const std::string text = "0123456789abcdef";
    struct Case {
        std::vector<Answer> script;
        int error;
        std::size_t written;
    };
    const Case cases[] = {
        {{}, 0, 16},
        {{{5, 0}, {7, 0}}, 0, 16},
        {{{5, 0}, {0, 0}}, os::kErrorNoSpace, 5},
        {{{3, 0}, {0, os::kErrorInputOutput}}, os::kErrorInputOutput, 3},
    };
    for (const Case& c : cases) {
        ScriptedWrite write{c.script, {}, 0};
        std::size_t written = 99;
        CHECK(os::writeAllWith(ScriptedWrite::once, &write, text.data(), text.size(), &written) == c.error);
        CHECK(written == c.written);
        CHECK(write.taken == text.substr(0, c.written));
    }
}

// --- files -----------------------------------------------------------------------

std::string readWhole(const std::string& name) {
    int fd = -1;
    if (os::openForReading(name, false, fd) != 0) return "(none)";
    std::string bytes;
    char buffer[4096];
    std::size_t got = 0;
    while (os::readSome(fd, buffer, sizeof buffer, got) == 0 && got != 0) bytes.append(buffer, got);
    os::closeFile(fd);
    return bytes;
}

bool exists(const std::string& name) {
    os::FileFacts facts;
    return os::factsOfName(name, true, facts) == 0;
}

void files() {
    int fd = -1;
    CHECK(os::openForWriting("f.txt", false, fd) == 0);
    CHECK(os::writeAll(fd, "hello, world", 12) == 0);
    CHECK(os::writeAt(fd, 7, "there", 5) == 0);
    CHECK(os::writeAt(fd, 0, "H", 1) == 0);
    CHECK(os::writeAll(fd, "!", 1) == 0);  // still after "world"
    std::uint64_t next = 0;
    CHECK(os::writtenFrom(fd, next) && next == 13);
    os::FileFacts facts;
    CHECK(os::factsOf(fd, facts) == 0 && facts.kind == os::FileKind::Regular && facts.size == 13);
    CHECK(os::closeFile(fd) == 0);
    CHECK(readWhole("f.txt") == "Hello, there!");
    CHECK(os::openForWriting("f.txt", false, fd) == 0);
    CHECK(os::writeAll(fd, "0123456789", 10) == 0);
    os::cutAt(fd, 4);
    os::closeFile(fd);
    CHECK(readWhole("f.txt") == "0123");

    CHECK(os::openForReading("missing.txt", false, fd) == os::kErrorNotFound);
    CHECK(os::openForWriting("missing\\f.txt", false, fd) == 3);  // the path not found
    CHECK(os::factsOfName(".", true, facts) == 0 && facts.kind == os::FileKind::Directory);
    CHECK(os::writeAll(-1, "x", 1) != 0);

    int ends[2];
    CHECK(_pipe(ends, 1 << 16, _O_BINARY) == 0);
    const std::string text(10000, 'p');
    std::size_t written = 0;
    CHECK(os::writeAll(ends[1], text.data(), text.size(), &written) == 0 && written == text.size());
    std::string got;
    char buffer[4096];
    std::size_t n = 0;
    while (got.size() < text.size() && os::readSome(ends[0], buffer, sizeof buffer, n) == 0 && n != 0) got.append(buffer, n);
    CHECK(got == text);
    CHECK(os::factsOf(ends[0], facts) == 0 && facts.kind == os::FileKind::Pipe);
    os::closeFile(ends[0]);
    os::closeFile(ends[1]);
}

// --- staging ---------------------------------------------------------------------

void staging() {
    const os::DocumentPlace place = os::placeOfDocument("points.kml");
    CHECK(place.kind == os::DocumentPlace::Kind::New);
    {
        os::StagedFile staged;
        CHECK(staged.create(place.folder, place.leaf) == 0);
        // A hidden name beside the document: Windows has no unnamed files.
        const std::string name = staged.name();
        CHECK(name.size() == std::string(".points.kml.").size() + 6 && name.rfind(".points.kml.", 0) == 0);
        CHECK(exists(name));
        CHECK(!exists("points.kml"));
        CHECK(os::writeAll(staged.descriptor(), "first", 5) == 0);
        bool refused = true;
        CHECK(staged.putInPlace(std::nullopt, refused) == 0 && !refused);
        CHECK(!exists(name));
    }
    CHECK(readWhole("points.kml") == "first");
    std::string dropped;
    {
        // Not put in place: gone, the document as it was.
        os::StagedFile staged;
        CHECK(staged.create(place.folder, "points.kml") == 0);
        dropped = staged.name();
        CHECK(os::writeAll(staged.descriptor(), "cut", 3) == 0);
    }
    CHECK(!exists(dropped));
    CHECK(readWhole("points.kml") == "first");
    {
        // Replacing, and refusing to replace the list.
        os::StagedFile staged;
        CHECK(staged.create(place.folder, "points.kml") == 0);
        CHECK(staged.takeOverAttributes() == 0);
        CHECK(os::writeAll(staged.descriptor(), "second", 6) == 0);
        bool refused = true;
        CHECK(staged.putInPlace(std::nullopt, refused) == 0 && !refused);
    }
    CHECK(readWhole("points.kml") == "second");
    {
        const std::optional<os::FileId> list = os::identityOf("points.kml");
        CHECK(list.has_value());
        os::StagedFile staged;
        CHECK(staged.create(place.folder, "points.kml") == 0);
        CHECK(os::writeAll(staged.descriptor(), "third", 5) == 0);
        bool refused = false;
        CHECK(staged.putInPlace(list, refused) != 0 && refused);
    }
    CHECK(readWhole("points.kml") == "second");
}

// --- waits -----------------------------------------------------------------------

// A wait that says yes or no as told, and counts.
class CountingWaiting final : public os::Waiting {
public:
    explicit CountingWaiting(int finishesAllowed) : finishesAllowed_(finishesAllowed) {}
    void between() override {}
    bool until(int, short, int) override {
        ++untils;
        return true;
    }
    bool finish(int, short) override {
        ++finishes;
        return finishes <= finishesAllowed_;
    }
    int untils = 0;
    int finishes = 0;

private:
    int finishesAllowed_;
};

void waits() {
    int ends[2];
    CHECK(_pipe(ends, 1 << 16, _O_BINARY) == 0);
    // Nothing there yet: a wait that may not wait says so at once.
    CHECK(!os::waitReady(ends[0], os::kReadable, -1, 0));
    CHECK(os::writeAll(ends[1], "x", 1) == 0);
    CHECK(os::waitReady(ends[0], os::kReadable, -1, 5000));

    // A pipe written between waits: the first piece after until, the rest
    // after finish, in pieces of 4096 bytes.
    const std::string text(10000, 'w');
    CountingWaiting all(100);
    CHECK(os::writeWaiting(ends[1], text.data(), text.size(), all) == 0);
    CHECK(all.untils == 1 && all.finishes == 2);
    CountingWaiting givesUp(1);
    CHECK(os::writeWaiting(ends[1], text.data(), text.size(), givesUp) == os::kErrorWouldWait);
    os::closeFile(ends[0]);
    os::closeFile(ends[1]);

    // A stop noted wakes a wait without a limit: without the wake-up this
    // would wait for ever, and test_os.py's time limit would end it.
    os::openWake();
    os::noteStop(os::Stop::Break);
    CHECK(!os::waitReady(-1, 0, -1, -1));
    CHECK(os::takeBreak());
    CHECK(os::stopNoted() == os::Stop::None);
    os::closeWake();
}

// A serial line, its other end the test's (run as "os_check serial COM1"):
// Windows takes it for a serial port, a wait on it looks at the port's queue
// (nothing there: not ready; the wake-up ends a wait without a limit), and a
// read takes what the queue holds and returns, where a read of a whole
// buffer would wait for the buffer to fill.
void serialLine(const char* name) {
    int fd = -1;
    CHECK(os::openForReading(name, true, fd) == 0);
    if (fd < 0) return;
    os::FileFacts facts;
    CHECK(os::factsOf(fd, facts) == 0 && facts.kind == os::FileKind::CharacterDevice);
    DWORD queued = 1;
    CHECK(os::windows::serialQueue(os::windows::handleOf(fd), queued) && queued == 0);
    CHECK(!os::waitReady(fd, os::kReadable, -1, 0));
    os::openWake();
    os::noteStop(os::Stop::Break);
    CHECK(!os::waitReady(fd, os::kReadable, -1, -1));
    CHECK(os::takeBreak());
    os::closeWake();
    std::printf("waiting\n");
    std::fflush(stdout);
    std::string all;
    while (all.size() < 5 && gFailed == 0) {
        char buffer[64];
        std::size_t got = 0;
        CHECK(os::waitReady(fd, os::kReadable, -1, -1));
        CHECK(os::readSome(fd, buffer, sizeof buffer, got) == 0 && got > 0);
        all.append(buffer, got);
    }
    CHECK(all == "12345");
    os::closeFile(fd);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "serial") {
        serialLine(argv[2]);
        std::printf("%s: %d failed\n", gFailed == 0 ? "ok" : "FAILED", gFailed);
        return gFailed;
    }
    theWriteLoop();
    files();
    staging();
    waits();
    std::printf("%s: %d failed\n", gFailed == 0 ? "ok" : "FAILED", gFailed);
    return gFailed;
}

// bench_floor: the least that reading a list and writing its document costs.
//
//   bench_floor DOCUMENT RESULT BLOCK [LIST]
//
// Reads DOCUMENT whole into memory first. Then, timed: reads LIST (when
// given) in reads of 64 KiB, as the programs read a list, and creates RESULT
// and writes the document's bytes to it in write() calls of BLOCK bytes (the
// last one shorter), and closes it. With BLOCK 65536 and the list this is
// the system calls a converter that reads the list and writes its document
// in batches of whole 128-byte blocks cannot avoid; with BLOCK 128 and no
// list, what writing single blocks costs. Prints the timed part's wall, user
// CPU and system CPU seconds, and the number of bytes written, on one line.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

double seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

double seconds(const timespec& t) { return double(t.tv_sec) + double(t.tv_nsec) / 1e9; }

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "bench_floor: %s: %s\n", what, std::strerror(errno));
    std::exit(1);
}

std::vector<char> readWhole(const char* name) {
    const int fd = open(name, O_RDONLY);
    if (fd < 0) fail(name);
    struct stat info {};
    if (fstat(fd, &info) != 0) fail(name);
    std::vector<char> bytes(std::size_t(info.st_size));
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) fail(name);
        filled += std::size_t(got);
    }
    close(fd);
    return bytes;
}

// Reads the list to its end, 64 KiB at a time, into one buffer.
void readList(const char* name) {
    static char buffer[1 << 16];
    const int fd = open(name, O_RDONLY);
    if (fd < 0) fail(name);
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail(name);
        if (got == 0) break;
    }
    close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s DOCUMENT RESULT BLOCK [LIST]\n", argv[0]);
        return 2;
    }
    const std::vector<char> document = readWhole(argv[1]);
    const std::size_t block = std::strtoul(argv[3], nullptr, 10);
    if (block == 0) {
        std::fprintf(stderr, "bench_floor: BLOCK must be a positive number of bytes\n");
        return 2;
    }

    rusage usageBefore{};
    getrusage(RUSAGE_SELF, &usageBefore);
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);

    if (argc == 5) readList(argv[4]);
    const int fd = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) fail(argv[2]);
    for (std::size_t at = 0; at < document.size();) {
        const std::size_t size = std::min(block, document.size() - at);
        const ssize_t put = write(fd, document.data() + at, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) fail(argv[2]);
        at += std::size_t(put);
    }
    if (close(fd) != 0) fail(argv[2]);

    timespec end{};
    clock_gettime(CLOCK_MONOTONIC, &end);
    rusage usageAfter{};
    getrusage(RUSAGE_SELF, &usageAfter);

    std::printf("%.6f %.6f %.6f %zu\n", seconds(end) - seconds(start),
                seconds(usageAfter.ru_utime) - seconds(usageBefore.ru_utime),
                seconds(usageAfter.ru_stime) - seconds(usageBefore.ru_stime), document.size());
    return 0;
}

// bench_floor: the least that writing a document in 128-byte blocks costs.
//
//   bench_floor DOCUMENT RESULT
//
// Reads DOCUMENT whole into memory, then creates RESULT and writes the same
// bytes to it in write() calls of 128 bytes (the last one shorter), and
// closes it: the system calls a converter that writes its result in blocks of
// that size cannot avoid. Prints the write phase's wall, user CPU and system
// CPU seconds, and the number of bytes, on one line.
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

// The block size of the converters' result files.
constexpr std::size_t kBlock = 128;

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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DOCUMENT RESULT\n", argv[0]);
        return 2;
    }
    const std::vector<char> document = readWhole(argv[1]);

    rusage usageBefore{};
    getrusage(RUSAGE_SELF, &usageBefore);
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);

    const int fd = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) fail(argv[2]);
    for (std::size_t at = 0; at < document.size();) {
        const std::size_t size = std::min(kBlock, document.size() - at);
        const ssize_t put = write(fd, document.data() + at, size);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0 || std::size_t(put) != size) fail(argv[2]);
        at += size;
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

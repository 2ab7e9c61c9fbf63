// bench_measure: runs a program and writes what it cost to a file.
//
//   bench_measure REPORT PROGRAM [ARG...]
//
// REPORT receives one line: wall seconds, user CPU seconds, system CPU
// seconds, peak resident memory in KiB, and the wait status. The exit code
// is the program's own (128 + signal when a signal ended it).
//
// The program is forked from this small process rather than from the
// caller: the kernel carries a process's peak resident size across exec, so
// a child forked from a large interpreter would report the interpreter's
// size, not the program's.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

double seconds(const timespec& t) { return double(t.tv_sec) + double(t.tv_nsec) / 1e9; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s REPORT PROGRAM [ARG...]\n", argv[0]);
        return 2;
    }
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 2;
    }
    if (child == 0) {
        execvp(argv[2], argv + 2);
        std::fprintf(stderr, "%s: %s\n", argv[2], std::strerror(errno));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::perror("wait4");
            return 2;
        }
    }
    timespec end{};
    clock_gettime(CLOCK_MONOTONIC, &end);

    std::FILE* report = std::fopen(argv[1], "w");
    if (report == nullptr) {
        std::perror(argv[1]);
        return 2;
    }
    std::fprintf(report, "%.6f %.6f %.6f %ld %d\n", seconds(end) - seconds(start),
                 seconds(usage.ru_utime), seconds(usage.ru_stime), usage.ru_maxrss, status);
    if (std::fclose(report) != 0) {
        std::perror(argv[1]);
        return 2;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}

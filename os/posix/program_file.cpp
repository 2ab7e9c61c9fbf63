/*
 * Answers questions about the running process, such as its own path, arguments and clock, from
 * Linux and the C library, keeping no state between calls.
 */
#include "os/program_file.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <unistd.h>

namespace os {

std::string programFile() {
    char path[PATH_MAX];
    // readlink adds no terminator, so the string is built from the returned length; a failure ends
    // in the empty string.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    // A path that filled the buffer may have been cut.
    if (length > 0 && std::size_t(length) < sizeof path) return std::string(path, std::size_t(length));
    return {};
}

std::string startedAs() { return program_invocation_name; }

std::vector<std::string> programArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    // A null entry becomes an empty string, so positions still match argv.
    for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
    return arguments;
}

std::int64_t monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

bool asksForHelp(std::string_view) { return false; }

std::vector<std::string> listNamesMatching(const std::string& typed) { return {typed}; }

Shell userShell() { return Shell::Posix; }

}  // namespace os

/*
 * Tells the program about its own start: its path, its arguments, a steady clock and the files a
 * typed pattern stands for. Names pass through Windows as UTF-16 and come out as UTF-8.
 */
#include "os/program_file.h"

#include <algorithm>

#include "os/windows/wide.h"

#include <shellapi.h>

namespace os {

std::string programFile() {
    wchar_t path[32768];
    const DWORD length = GetModuleFileNameW(nullptr, path, DWORD(std::size(path)));
    // A path that does not fit is cut and reported as the full buffer size, so that counts as
    // failure too.
    if (length == 0 || length >= std::size(path)) return {};
    return windows::utf8(std::wstring_view(path, length));
}

std::string startedAs() {
    // With no argv to fall back on, a failed split of the command line leaves the list empty.
    const std::vector<std::string> arguments = programArguments(0, nullptr);
    return arguments.empty() ? std::string() : arguments[0];
}

// The C library's argv holds the arguments in the code page, which cannot
// hold every name a user types; the command line itself is UTF-16.
std::vector<std::string> programArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    int count = 0;
    if (wchar_t** wideArguments = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i) arguments.push_back(windows::utf8(wideArguments[i]));
        LocalFree(wideArguments);
        return arguments;
    }
    for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
    return arguments;
}

std::int64_t monotonicNanoseconds() {
    static const std::int64_t frequency = [] {
        LARGE_INTEGER f{};
        QueryPerformanceFrequency(&f);
        return std::int64_t(f.QuadPart);
    }();
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    const std::int64_t ticks = now.QuadPart;
    // Whole seconds and the rest are scaled apart, since ticks times a billion would overflow 64
    // bits: at 10,000,000 ticks a second, 25,000,000 ticks give 2,000,000,000 + 500,000,000.
    return ticks / frequency * 1'000'000'000 + ticks % frequency * 1'000'000'000 / frequency;
}

bool asksForHelp(std::string_view argument) { return argument == "/?" || argument == "-?"; }

std::vector<std::string> listNamesMatching(const std::string& typed) {
    const std::size_t cut = typed.find_last_of("\\/:");
    // Only the last part may hold a pattern; for "maps\*.kml" start is 5, and that prefix is put
    // back later because the search returns bare names.
    const std::size_t start = cut == std::string::npos ? 0 : cut + 1;
    if (typed.find_first_of("*?", start) == std::string::npos) return {typed};
    std::vector<std::wstring> found;
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileExW(windows::wide(typed).c_str(), FindExInfoBasic, &entry,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) found.emplace_back(entry.cFileName);
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    // A pattern that matches no file stays in the list as typed.
    if (found.empty()) return {typed};
    std::sort(found.begin(), found.end(), [](const std::wstring& a, const std::wstring& b) {
        const int order = CompareStringOrdinal(a.data(), int(a.size()), b.data(), int(b.size()), TRUE);
        // Names equal but for case are ordered by their exact characters, so the result does not
        // depend on the search order.
        return order == CSTR_EQUAL ? a < b : order == CSTR_LESS_THAN;
    });
    std::vector<std::string> names;
    for (const std::wstring& name : found) names.push_back(typed.substr(0, start) + windows::utf8(name));
    return names;
}

Shell userShell() { return Shell::Cmd; }

}  // namespace os

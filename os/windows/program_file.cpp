#include "os/program_file.h"

#include <algorithm>

#include "os/windows/wide.h"

#include <shellapi.h>
#include <tlhelp32.h>

namespace os {

std::string programFile() {
    wchar_t path[32768];
    const DWORD length = GetModuleFileNameW(nullptr, path, DWORD(std::size(path)));
    if (length == 0 || length >= std::size(path)) return {};
    return windows::utf8(std::wstring_view(path, length));
}

std::string startedAs() {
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
    return ticks / frequency * 1'000'000'000 + ticks % frequency * 1'000'000'000 / frequency;
}

bool asksForHelp(std::string_view argument) { return argument == "/?" || argument == "-?"; }

std::vector<std::string> listNamesMatching(const std::string& typed) {
    const std::size_t cut = typed.find_last_of("\\/:");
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
    if (found.empty()) return {typed};
    std::sort(found.begin(), found.end(), [](const std::wstring& a, const std::wstring& b) {
        const int order = CompareStringOrdinal(a.data(), int(a.size()), b.data(), int(b.size()), TRUE);
        return order == CSTR_EQUAL ? a < b : order == CSTR_LESS_THAN;
    });
    std::vector<std::string> names;
    for (const std::wstring& name : found) names.push_back(typed.substr(0, start) + windows::utf8(name));
    return names;
}

Shell userShell() { return Shell::Cmd; }

namespace {

// The file name of the process that started this one ("explorer.exe");
// empty when it has ended or cannot be told.
std::wstring parentProcessName() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return {};
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    const DWORD self = GetCurrentProcessId();
    DWORD parent = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (entry.th32ProcessID == self) parent = entry.th32ParentProcessID;
    std::wstring name;
    if (parent != 0)
        for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
            if (entry.th32ProcessID == parent) name = entry.szExeFile;
    CloseHandle(snapshot);
    return name;
}

}  // namespace

// Alone on its console, started by Explorer: a console of its own, which the
// system closes with it. A program started in cmd.exe shares cmd's console;
// one started in a terminal under Wine has no Windows parent.
bool consoleClosesWithProgram() {
    DWORD processes[2];
    if (GetConsoleProcessList(processes, 2) != 1) return false;
    const std::wstring parent = parentProcessName();
    constexpr std::wstring_view explorer = L"explorer.exe";
    return CompareStringOrdinal(parent.data(), int(parent.size()), explorer.data(), int(explorer.size()), TRUE) ==
           CSTR_EQUAL;
}

void waitForKeyOnConsole(std::string_view prompt) {
    // On the console itself, whatever standard error is.
    const HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (output != INVALID_HANDLE_VALUE) {
        const std::wstring text = windows::wide(prompt);
        DWORD written = 0;
        WriteConsoleW(output, text.data(), DWORD(text.size()), &written, nullptr);
        CloseHandle(output);
    }
    const HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE) return;
    // Ctrl+C is a key here too, not a break.
    DWORD mode = 0;
    GetConsoleMode(input, &mode);
    SetConsoleMode(input, 0);
    FlushConsoleInputBuffer(input);
    for (;;) {
        INPUT_RECORD record{};
        DWORD read = 0;
        if (!ReadConsoleInputW(input, &record, 1, &read) || read == 0) break;
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
    }
    SetConsoleMode(input, mode);
    CloseHandle(input);
}

}  // namespace os

#include "os/command_conventions.h"

#include <iterator>

#include "os/stop.h"
#include "os/windows/wide.h"

namespace os {

namespace {

bool createdAt(HANDLE process, ULARGE_INTEGER& when) {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return false;
    when.LowPart = created.dwLowDateTime;
    when.HighPart = created.dwHighDateTime;
    return true;
}

}  // namespace

bool consoleClosesWithProgram() {
    // Started from a shell, the console is the shell's too, and stays with
    // it; started from Explorer, it was made for this process alone. A
    // process that joined it later (one that reads the console) keeps it
    // no longer than this one.
    DWORD processes[64];
    const DWORD count = GetConsoleProcessList(processes, DWORD(std::size(processes)));
    ULARGE_INTEGER mine;
    if (count == 0 || count > std::size(processes) || !createdAt(GetCurrentProcess(), mine)) return false;
    for (DWORD i = 0; i < count; ++i) {
        if (processes[i] == GetCurrentProcessId()) continue;
        const HANDLE other = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processes[i]);
        ULARGE_INTEGER theirs;
        const bool known = other != nullptr && createdAt(other, theirs);
        if (other != nullptr) CloseHandle(other);
        // One that cannot be asked is taken for the console's owner.
        if (!known || theirs.QuadPart <= mine.QuadPart) return false;
    }
    return true;
}

void waitForKeyOnConsole(std::string_view prompt) {
    const HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    const HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE || output == INVALID_HANDLE_VALUE) {
        if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
        if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
        return;
    }
    const std::wstring text = windows::wide(prompt);
    DWORD written = 0;
    WriteConsoleW(output, text.data(), DWORD(text.size()), &written, nullptr);
    // Keys typed while the run went on are no answer; Ctrl+C is a key here
    // like any other, and Ctrl+Break or the window closed a stop.
    DWORD mode = 0;
    const bool moded = GetConsoleMode(input, &mode);
    if (moded) SetConsoleMode(input, mode & ~DWORD(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
    FlushConsoleInputBuffer(input);
    // A stop is looked for ten times a second.
    constexpr DWORD kLookMs = 100;
    bool pressed = false;
    while (!pressed && stopNoted() == Stop::None) {
        if (WaitForSingleObject(input, kLookMs) != WAIT_OBJECT_0) continue;
        INPUT_RECORD record;
        DWORD read = 0;
        if (!ReadConsoleInputW(input, &record, 1, &read)) break;
        pressed = read == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown;
    }
    if (moded) SetConsoleMode(input, mode);
    CloseHandle(input);
    CloseHandle(output);
}

}  // namespace os

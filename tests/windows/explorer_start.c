/* A stand-in for Explorer in the tests under Wine: built as explorer.exe
 * (and under another name for the contrast), it starts the command line it
 * is given on a console of the program's own, as Explorer starts a program
 * that is double-clicked or has files dropped on it. It watches that
 * console: when TEXT shows there it presses a key on it, once. It prints
 * what happened: "key after the text" when it pressed one, then "ended N"
 * with the program's exit code, or "ended N without a key" when the
 * program ended first. Nothing waits for longer than 30 s.
 *
 * Usage: explorer.exe COMMAND-LINE TEXT */
#include <windows.h>
#include <stdio.h>
#include <wchar.h>

static int consoleShows(DWORD process, const wchar_t* text) {
    int found = 0;
    FreeConsole();
    if (!AttachConsole(process)) return 0;
    HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                OPEN_EXISTING, 0, NULL);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (output != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(output, &info)) {
        DWORD cells = (DWORD)info.dwSize.X * (DWORD)info.dwSize.Y, read = 0;
        wchar_t* screen = calloc(cells + 1, sizeof(wchar_t));
        COORD origin = {0, 0};
        if (screen && ReadConsoleOutputCharacterW(output, screen, cells, origin, &read)) found = wcsstr(screen, text) != NULL;
        free(screen);
    }
    if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
    FreeConsole();
    return found;
}

static void pressKey(DWORD process) {
    FreeConsole();
    if (!AttachConsole(process)) return;
    HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                               OPEN_EXISTING, 0, NULL);
    INPUT_RECORD keys[2];
    memset(keys, 0, sizeof keys);
    for (int i = 0; i < 2; ++i) {
        keys[i].EventType = KEY_EVENT;
        keys[i].Event.KeyEvent.bKeyDown = i == 0;
        keys[i].Event.KeyEvent.wRepeatCount = 1;
        keys[i].Event.KeyEvent.wVirtualKeyCode = 'X';
        keys[i].Event.KeyEvent.uChar.UnicodeChar = L'x';
    }
    DWORD written = 0;
    if (input != INVALID_HANDLE_VALUE) {
        WriteConsoleInputW(input, keys, 2, &written);
        CloseHandle(input);
    }
    FreeConsole();
}

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: explorer.exe COMMAND-LINE TEXT\n");
        return 2;
    }
    STARTUPINFOW startup = {sizeof startup};
    PROCESS_INFORMATION started;
    if (!CreateProcessW(NULL, argv[1], NULL, NULL, FALSE, CREATE_NEW_CONSOLE, NULL, NULL, &startup, &started)) {
        printf("cannot start: %lu\n", GetLastError());
        return 1;
    }
    DWORD code = 0;
    /* Joining the program's console to look at it makes the console no
     * longer the program's alone: it is looked at only once the program has
     * used no processor time for a second (waiting for a key, or stuck),
     * never while it starts. */
    ULONGLONG busy = (ULONGLONG)-1;
    int idle = 0;
    for (int tenth = 0; tenth < 300; ++tenth) {
        if (WaitForSingleObject(started.hProcess, 100) == WAIT_OBJECT_0) {
            GetExitCodeProcess(started.hProcess, &code);
            printf("ended %lu without a key\n", code);
            return 0;
        }
        FILETIME created, ended, kernel, user;
        GetProcessTimes(started.hProcess, &created, &ended, &kernel, &user);
        const ULONGLONG used = ((ULONGLONG)kernel.dwHighDateTime << 32 | kernel.dwLowDateTime) +
                               ((ULONGLONG)user.dwHighDateTime << 32 | user.dwLowDateTime);
        idle = used == busy ? idle + 1 : 0;
        busy = used;
        if (idle >= 10 && consoleShows(started.dwProcessId, argv[2])) {
            pressKey(started.dwProcessId);
            printf("key after the text\n");
            if (WaitForSingleObject(started.hProcess, 30000) != WAIT_OBJECT_0) {
                printf("still running 30 s after the key\n");
                TerminateProcess(started.hProcess, 99);
                return 1;
            }
            GetExitCodeProcess(started.hProcess, &code);
            printf("ended %lu\n", code);
            return 0;
        }
    }
    printf("neither ended nor showed the text in 30 s\n");
    TerminateProcess(started.hProcess, 99);
    return 1;
}

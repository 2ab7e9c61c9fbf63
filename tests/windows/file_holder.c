/* What another Windows program does to a file while dotsmith works, for the
   tests under Wine:

   file_holder hold SHARE FILE
       opens FILE for reading and writing, sharing it as SHARE says ("none",
       or any of the letters r, w, d: read, write, delete), says "held" and
       holds it until its standard input ends.
   file_holder kill-on SIGNAL COMMAND-LINE
       starts COMMAND-LINE with this program's standard handles, and as soon
       as the file SIGNAL exists ends it without a word (TerminateProcess),
       waits for its end and says "killed".
   file_holder text NUMBER
       says the system's English text for the error NUMBER, as the programs
       take it. */

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <wchar.h>
#include <windows.h>

static int hold(const wchar_t* shares, const wchar_t* name) {
    DWORD share = 0;
    if (wcscmp(shares, L"none") != 0)
        for (const wchar_t* at = shares; *at; ++at)
            share |= *at == L'r' ? FILE_SHARE_READ : *at == L'w' ? FILE_SHARE_WRITE : *at == L'd' ? FILE_SHARE_DELETE : 0;
    HANDLE file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, share, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "cannot open: %lu\n", GetLastError());
        return 1;
    }
    printf("held\n");
    fflush(stdout);
    char buffer[64];
    DWORD got;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, NULL) && got > 0) {
    }
    CloseHandle(file);
    return 0;
}

static int killOn(const wchar_t* signal, const wchar_t* commandLine) {
    wchar_t line[32768];
    wcsncpy(line, commandLine, 32767);
    line[32767] = 0;
    STARTUPINFOW start = {sizeof start};
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process;
    if (!CreateProcessW(NULL, line, NULL, NULL, TRUE, 0, NULL, NULL, &start, &process)) {
        fprintf(stderr, "cannot start: %lu\n", GetLastError());
        return 1;
    }
    /* A minute at most: the test gives up before. */
    for (int tries = 0; GetFileAttributesW(signal) == INVALID_FILE_ATTRIBUTES; ++tries) {
        if (tries == 6000 || WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) {
            fprintf(stderr, "the program ended before it was killed\n");
            return 1;
        }
        Sleep(10);
    }
    TerminateProcess(process.hProcess, 9);
    WaitForSingleObject(process.hProcess, INFINITE);
    printf("killed\n");
    fflush(stdout);
    return 0;
}

static int text(const wchar_t* number) {
    wchar_t said[512];
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL,
                                  (DWORD)wcstoul(number, NULL, 10), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), said,
                                  512, NULL);
    if (length == 0) return 1;
    char bytes[2048];
    int size = WideCharToMultiByte(CP_UTF8, 0, said, (int)length, bytes, sizeof bytes, NULL, NULL);
    fwrite(bytes, 1, (size_t)size, stdout);
    return 0;
}

int wmain(int argc, wchar_t** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    if (argc == 4 && wcscmp(argv[1], L"hold") == 0) return hold(argv[2], argv[3]);
    if (argc == 4 && wcscmp(argv[1], L"kill-on") == 0) return killOn(argv[2], argv[3]);
    if (argc == 3 && wcscmp(argv[1], L"text") == 0) return text(argv[2]);
    fprintf(stderr, "usage: file_holder hold SHARE FILE | kill-on SIGNAL COMMAND-LINE | text NUMBER\n");
    return 2;
}

/* What the Windows tests need of a user at the desktop, as a small Windows
 * program run under Wine beside the programs tested:
 *
 *   desktop_user start PROGRAM [ARGUMENT]...
 *       starts PROGRAM as Explorer starts a console program (a double-click,
 *       or files dropped on it): in a console of its own. Prints "pid N",
 *       then, once it has ended, "exit N".
 *   desktop_user screen PID
 *       prints the text of the console of process PID, its rows down to the
 *       cursor's, as UTF-8, trailing blanks cut.
 *   desktop_user type PID TEXT
 *       types TEXT into that console, a key press and release for each
 *       character ("\r" in TEXT is Enter).
 *   desktop_user report PID
 *       prints the message box that process PID shows, one fact a line:
 *       "title", "text", "buttons" (those shown), "topmost" and "icon" (which
 *       of the system's icons it shows, found by drawing each as the box's
 *       icon control draws it and comparing with the screen); "none" where
 *       the process shows no message box.
 *   desktop_user press PID KEY
 *       brings the message box of PID to the front and presses KEY on the
 *       keyboard (enter, space or escape).
 *
 * Exit 0, or 1 with the reason on standard error. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

static int fail(const char* what) {
    fprintf(stderr, "desktop_user: %s (error %lu)\n", what, GetLastError());
    return 1;
}

static void putUtf8(const wchar_t* text, int length) {
    char bytes[8192];
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, bytes, sizeof bytes, NULL, NULL);
    fwrite(bytes, 1, size > 0 ? (size_t)size : 0, stdout);
}

/* One argument of a command line, quoted as CommandLineToArgvW reads it
 * back. */
static void appendQuoted(wchar_t* line, size_t room, const wchar_t* argument) {
    size_t at = wcslen(line);
    if (at > 0 && at + 1 < room) line[at++] = L' ';
    if (at + 1 < room) line[at++] = L'"';
    for (const wchar_t* c = argument;; ++c) {
        size_t slashes = 0;
        while (*c == L'\\') ++c, ++slashes;
        /* Backslashes before a quote, or before the closing one, doubled. */
        const size_t times = (*c == L'"' || *c == 0) ? 2 * slashes : slashes;
        for (size_t i = 0; i < times && at + 1 < room; ++i) line[at++] = L'\\';
        if (*c == 0) break;
        if (*c == L'"' && at + 1 < room) line[at++] = L'\\';
        if (at + 1 < room) line[at++] = *c;
    }
    if (at + 1 < room) line[at++] = L'"';
    line[at] = 0;
}

static int start(int count, wchar_t** arguments) {
    static wchar_t line[32768];
    line[0] = 0;
    for (int i = 0; i < count; ++i) appendQuoted(line, sizeof line / sizeof *line, arguments[i]);
    STARTUPINFOW startup = {sizeof startup};
    PROCESS_INFORMATION started;
    if (!CreateProcessW(NULL, line, NULL, NULL, FALSE, CREATE_NEW_CONSOLE, NULL, NULL, &startup, &started))
        return fail("cannot start the program");
    printf("pid %lu\n", started.dwProcessId);
    fflush(stdout);
    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(started.hProcess, &code);
    printf("exit %lu\n", code);
    return 0;
}

/* The console of `pid`, this program's from now on. */
static HANDLE attach(DWORD pid, const wchar_t* device) {
    FreeConsole();
    if (!AttachConsole(pid)) return INVALID_HANDLE_VALUE;
    return CreateFileW(device, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                       0, NULL);
}

static int screen(DWORD pid) {
    const HANDLE output = attach(pid, L"CONOUT$");
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (output == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(output, &info))
        return fail("cannot read the console");
    for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
        wchar_t text[1024];
        DWORD got = 0;
        const COORD at = {0, row};
        const DWORD width = info.dwSize.X < 1024 ? (DWORD)info.dwSize.X : 1024;
        if (!ReadConsoleOutputCharacterW(output, text, width, at, &got)) return fail("cannot read the console");
        while (got > 0 && text[got - 1] == L' ') --got;
        putUtf8(text, (int)got);
        putchar('\n');
    }
    return 0;
}

static int type(DWORD pid, const wchar_t* text) {
    const HANDLE input = attach(pid, L"CONIN$");
    if (input == INVALID_HANDLE_VALUE) return fail("cannot reach the console");
    for (const wchar_t* c = text; *c; ++c) {
        INPUT_RECORD keys[2];
        memset(keys, 0, sizeof keys);
        keys[0].EventType = KEY_EVENT;
        keys[0].Event.KeyEvent.bKeyDown = TRUE;
        keys[0].Event.KeyEvent.wRepeatCount = 1;
        keys[0].Event.KeyEvent.uChar.UnicodeChar = *c;
        keys[0].Event.KeyEvent.wVirtualKeyCode = *c == L'\r' ? VK_RETURN : (WORD)(VkKeyScanW(*c) & 0xFF);
        keys[1] = keys[0];
        keys[1].Event.KeyEvent.bKeyDown = FALSE;
        DWORD written = 0;
        if (!WriteConsoleInputW(input, keys, 2, &written) || written != 2) return fail("cannot type");
    }
    return 0;
}

struct Search {
    DWORD pid;
    HWND found;
};

static BOOL CALLBACK lookAt(HWND window, LPARAM context) {
    struct Search* search = (struct Search*)context;
    DWORD pid = 0;
    wchar_t kind[64];
    GetWindowThreadProcessId(window, &pid);
    if (pid == search->pid && IsWindowVisible(window) && GetClassNameW(window, kind, 64) &&
        wcscmp(kind, L"#32770") == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

static HWND messageBoxOf(DWORD pid) {
    struct Search search = {pid, NULL};
    EnumWindows(lookAt, (LPARAM)&search);
    return search.found;
}

/* The static control of a dialog that shows an icon. */
static BOOL CALLBACK findIcon(HWND control, LPARAM context) {
    wchar_t kind[64];
    if (GetClassNameW(control, kind, 64) && _wcsicmp(kind, L"Static") == 0 &&
        (GetWindowLongW(control, GWL_STYLE) & SS_TYPEMASK) == SS_ICON && IsWindowVisible(control)) {
        *(HWND*)context = control;
        return FALSE;
    }
    return TRUE;
}

static BOOL CALLBACK listButtons(HWND control, LPARAM context) {
    wchar_t kind[64], text[256];
    if (GetClassNameW(control, kind, 64) && _wcsicmp(kind, L"Button") == 0 && IsWindowVisible(control)) {
        int length = GetWindowTextW(control, text, 256);
        if (*(int*)context) putchar(' ');
        *(int*)context = 1;
        putUtf8(text, length);
    }
    return TRUE;
}

/* A `size` x `size` picture in memory, 32 bits a pixel, drawn on through
 * `memory` and read back from `bits`. */
typedef struct {
    HDC screen, memory;
    HBITMAP bitmap;
    HGDIOBJ before;
    void* bits;
    int size;
} Canvas;

static void openCanvas(Canvas* canvas, int size) {
    BITMAPINFO format = {{sizeof(BITMAPINFOHEADER), size, -size, 1, 32, BI_RGB}};
    canvas->size = size;
    canvas->screen = GetDC(NULL);
    canvas->memory = CreateCompatibleDC(canvas->screen);
    canvas->bits = NULL;
    canvas->bitmap = CreateDIBSection(canvas->memory, &format, DIB_RGB_COLORS, &canvas->bits, NULL, 0);
    canvas->before = SelectObject(canvas->memory, canvas->bitmap);
}

static void closeCanvas(Canvas* canvas, DWORD* pixels) {
    GdiFlush();
    memcpy(pixels, canvas->bits, (size_t)canvas->size * canvas->size * 4);
    SelectObject(canvas->memory, canvas->before);
    DeleteObject(canvas->bitmap);
    DeleteDC(canvas->memory);
    ReleaseDC(NULL, canvas->screen);
}

/* The pixels of `size` x `size` at `left`, `top` of the screen, or of a
 * system icon drawn over `background` as a static control draws it. */
static int grab(HDC from, int left, int top, int size, DWORD* pixels) {
    Canvas canvas;
    openCanvas(&canvas, size);
    const BOOL copied = BitBlt(canvas.memory, 0, 0, size, size, from ? from : canvas.screen, left, top, SRCCOPY);
    closeCanvas(&canvas, pixels);
    return copied;
}

static void drawIcon(const wchar_t* name, DWORD background, int size, DWORD* pixels) {
    Canvas canvas;
    openCanvas(&canvas, size);
    for (int i = 0; i < size * size; ++i) ((DWORD*)canvas.bits)[i] = background;
    DrawIconEx(canvas.memory, 0, 0, LoadIconW(NULL, name), 0, 0, 0, NULL, DI_NORMAL);
    closeCanvas(&canvas, pixels);
}

/* Which of the system's icons the control shows: the one whose drawing
 * differs from the screen in the fewest pixels, and how many. */
static void nameIcon(HWND control) {
    static const struct {
        const wchar_t* id;
        const char* name;
    } icons[] = {{IDI_HAND, "stop"}, {IDI_EXCLAMATION, "warning"}, {IDI_ASTERISK, "information"},
                 {IDI_QUESTION, "question"}, {IDI_APPLICATION, "application"}};
    RECT place;
    GetWindowRect(control, &place);
    const int size = GetSystemMetrics(SM_CXICON);
    static DWORD shown[256 * 256], drawn[256 * 256];
    if (size > 256 || !grab(NULL, place.left, place.top, size, shown)) {
        printf("icon unreadable\n");
        return;
    }
    const char* best = "unknown";
    int fewest = size * size + 1;
    for (size_t i = 0; i < sizeof icons / sizeof *icons; ++i) {
        drawIcon(icons[i].id, shown[0], size, drawn);
        int differing = 0;
        for (int p = 0; p < size * size; ++p) differing += (shown[p] & 0xFFFFFF) != (drawn[p] & 0xFFFFFF);
        if (differing < fewest) fewest = differing, best = icons[i].name;
    }
    printf("icon %s %d\n", best, fewest);
}

static int report(DWORD pid) {
    const HWND box = messageBoxOf(pid);
    if (!box) {
        printf("none\n");
        return 0;
    }
    wchar_t text[4096];
    int length = GetWindowTextW(box, text, 4096);
    printf("title ");
    putUtf8(text, length);
    /* The message's own static control: its number is the same in every
     * message box. */
    length = GetDlgItemTextW(box, 0xFFFF, text, 4096);
    printf("\ntext ");
    putUtf8(text, length);
    printf("\nbuttons ");
    int any = 0;
    EnumChildWindows(box, listButtons, (LPARAM)&any);
    printf("\ntopmost %d\n", (GetWindowLongW(box, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0);
    HWND icon = NULL;
    EnumChildWindows(box, findIcon, (LPARAM)&icon);
    if (icon) {
        RedrawWindow(box, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        nameIcon(icon);
    } else {
        printf("icon none\n");
    }
    return 0;
}

static int press(DWORD pid, const wchar_t* key) {
    const HWND box = messageBoxOf(pid);
    if (!box) return fail("the process shows no message box");
    const WORD code = wcscmp(key, L"space") == 0 ? VK_SPACE : wcscmp(key, L"escape") == 0 ? VK_ESCAPE : VK_RETURN;
    SetForegroundWindow(box);
    INPUT keys[2];
    memset(keys, 0, sizeof keys);
    keys[0].type = keys[1].type = INPUT_KEYBOARD;
    keys[0].ki.wVk = keys[1].ki.wVk = code;
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    if (SendInput(2, keys, sizeof *keys) != 2) return fail("cannot press the key");
    return 0;
}

int wmain(int count, wchar_t** arguments) {
    if (count >= 3 && wcscmp(arguments[1], L"start") == 0) return start(count - 2, arguments + 2);
    if (count == 3 && wcscmp(arguments[1], L"screen") == 0) return screen(wcstoul(arguments[2], NULL, 10));
    if (count == 4 && wcscmp(arguments[1], L"type") == 0) return type(wcstoul(arguments[2], NULL, 10), arguments[3]);
    if (count == 3 && wcscmp(arguments[1], L"report") == 0) return report(wcstoul(arguments[2], NULL, 10));
    if (count == 4 && wcscmp(arguments[1], L"press") == 0) return press(wcstoul(arguments[2], NULL, 10), arguments[3]);
    fprintf(stderr, "usage: desktop_user start|screen|type|report|press ...\n");
    return 2;
}

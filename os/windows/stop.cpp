#include "os/stop.h"

#include <atomic>

#include "os/windows/files_of_windows.h"
#include "os/windows/wide.h"

namespace os {
namespace {

// Set by whoever notices a stop (the console's control handler runs on a
// thread of its own), reset by the wait that hears it.
std::atomic<HANDLE> gWake{nullptr};

struct WaitFor {
    int fd;
    short events;     // kReadable, kWritable
    short ready = 0;  // set when the descriptor is ready, at its end or failed
};

// How often a wait looks again at a pipe or a serial line, which Windows
// cannot wait on together with the wake-up: a list arriving there is read
// within this time.
constexpr DWORD kPipeLookMs = 10;

// Whether Enter waits among the console's `events` input events.
bool lineTyped(HANDLE console, DWORD events) {
    INPUT_RECORD records[64];
    DWORD read = 0;
    if (!PeekConsoleInputW(console, records, events < 64 ? events : 64, &read)) return true;
    for (DWORD i = 0; i < read; ++i) {
        const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
        if (records[i].EventType == KEY_EVENT && key.bKeyDown &&
            (key.wVirtualKeyCode == VK_RETURN || key.uChar.UnicodeChar == L'\r'))
            return true;
    }
    // More than were looked at: the read may find a line among them.
    return read < events;
}

// Whether `item` can go on now. A console's input is waited on by its
// handle, which the caller gets in `waitable`.
bool readyNow(const WaitFor& item, HANDLE& waitable) {
    const HANDLE handle = windows::handleOf(item.fd);
    waitable = nullptr;
    if (handle == INVALID_HANDLE_VALUE) return true;  // the read or write says why
    switch (GetFileType(handle)) {
    case FILE_TYPE_PIPE: {
        // A pipe takes what is written, blocking only when full; its reader
        // is ready when bytes wait or the writer is gone.
        if (item.events & kWritable) return true;
        DWORD waiting = 0;
        if (!PeekNamedPipe(handle, nullptr, 0, nullptr, &waiting, nullptr)) return true;
        return waiting > 0;
    }
    case FILE_TYPE_CHAR: {
        // A serial line is read when its queue holds bytes (or it fails,
        // which the read then says).
        DWORD queued = 0;
        if ((item.events & kReadable) && windows::serialQueue(handle, queued)) return queued > 0;
        DWORD events = 0;
        if (!(item.events & kReadable) || !GetNumberOfConsoleInputEvents(handle, &events)) return true;
        DWORD mode = 0;
        GetConsoleMode(handle, &mode);
        if (events == 0) {
            waitable = handle;
            return false;
        }
        // Keys one by one (the dialogue's window): any event will do. A list
        // typed in lines: a read returns only at Enter, and until it is
        // pressed the keys are looked at again (the handle stays signalled
        // while they wait, so it cannot be waited on).
        return !(mode & ENABLE_LINE_INPUT) || lineTyped(handle, events);
    }
    default:
        return true;
    }
}

}  // namespace

void openWake() {
    if (gWake.load() != nullptr) return;
    gWake.store(CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

void closeWake() {
    if (const HANDLE wake = gWake.exchange(nullptr)) CloseHandle(wake);
}

void wake() {
    if (const HANDLE wake = gWake.load()) SetEvent(wake);
}

// Waits until one of `items` is ready, the wake-up comes (which is then
// taken) or `timeoutMs` passes (-1: no limit). Returns how many of `items`
// are ready; -1 when the wait failed.
static int waitWithWake(WaitFor* items, unsigned count, int timeoutMs) {
    const ULONGLONG end = timeoutMs >= 0 ? GetTickCount64() + ULONGLONG(timeoutMs) : 0;
    for (;;) {
        HANDLE handles[4];
        DWORD handleCount = 0;
        const HANDLE wake = gWake.load();
        if (wake != nullptr) handles[handleCount++] = wake;
        int found = 0;
        bool polled = false;  // something here must be looked at again
        for (unsigned i = 0; i < count; ++i) {
            HANDLE waitable = nullptr;
            items[i].ready = readyNow(items[i], waitable) ? items[i].events : 0;
            if (items[i].ready != 0) ++found;
            else if (waitable != nullptr) handles[handleCount++] = waitable;
            else polled = true;
        }
        if (found > 0) return found;
        DWORD waitMs = INFINITE;
        if (timeoutMs >= 0) {
            const ULONGLONG now = GetTickCount64();
            waitMs = now >= end ? 0 : DWORD(end - now);
        }
        if (polled && waitMs > kPipeLookMs) waitMs = kPipeLookMs;
        const DWORD woke = handleCount > 0 ? WaitForMultipleObjects(handleCount, handles, FALSE, waitMs)
                                           : (Sleep(waitMs), WAIT_TIMEOUT);
        if (wake != nullptr && woke == WAIT_OBJECT_0) {
            ResetEvent(wake);
            return 0;
        }
        if (woke == WAIT_FAILED) return -1;
        if (woke == WAIT_TIMEOUT && timeoutMs >= 0 && GetTickCount64() >= end) return 0;
    }
}

bool waitReady(int fd, short events, int alsoReadable, int timeoutMs) {
    WaitFor items[2] = {{-1, 0}, {-1, 0}};
    unsigned count = 0;
    if (fd >= 0) items[count++] = {fd, events};
    if (alsoReadable >= 0) items[count++] = {alsoReadable, kReadable};
    waitWithWake(items, count, timeoutMs);
    return fd >= 0 && items[0].ready != 0;
}

}  // namespace os

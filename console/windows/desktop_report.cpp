#include "console/windows/desktop_report.h"

#include <windows.h>

#include <string>

namespace console::windows {
namespace {

// Decided when the report is due, not at build time: the same program runs
// in a desktop session and in one with text only.
bool desktopPresent() {
    // A window station that is not the interactive one (a service's, that
    // of a session opened through a remote shell) shows its windows to
    // nobody.
    USEROBJECTFLAGS flags{};
    if (!GetUserObjectInformationW(GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof flags, nullptr) ||
        !(flags.dwFlags & WSF_VISIBLE))
        return false;
    // And a window can be opened on its desktop: without a display to draw
    // on (Wine with no X server) none can.
    const HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    if (probe == nullptr) return false;
    DestroyWindow(probe);
    return true;
}

std::wstring utf16(std::u32string_view text) {
    std::wstring out;
    for (const char32_t c : text) {
        if (c > 0xFFFF) {
            out.push_back(wchar_t(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(wchar_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(wchar_t(c));
        }
    }
    return out;
}

}  // namespace

bool showReportOnDesktop(std::u32string_view text) {
    if (!desktopPresent()) return false;
    // No owner and no caption: the system's own "Error" over every window.
    MessageBoxW(nullptr, utf16(text).c_str(), nullptr, MB_OK | MB_ICONSTOP | MB_SYSTEMMODAL);
    return true;
}

}  // namespace console::windows

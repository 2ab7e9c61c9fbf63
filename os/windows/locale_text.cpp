/*
 * Takes text and settings from Windows and hands them on as UTF-8. Since the codeset is fixed,
 * converting from the locale is only a validity check that returns the same bytes.
 */
#include "os/locale_text.h"

#include "os/windows/wide.h"

namespace os {

std::string localeCodeset() { return "UTF-8"; }

std::optional<std::string> utf8FromLocale(std::string_view bytes) {
    // The conversion below fails with 0 for a zero length too, so empty text must be answered
    // first.
    if (bytes.empty()) return std::string();
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()), nullptr, 0) == 0)
        return std::nullopt;
    return std::string(bytes);
}

std::optional<std::string> environmentVariable(const char* name) {
    const std::wstring wideName = windows::wide(name);
    const DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
    // The first call counts the closing null, the second does not: "abc" gives 4, then 3. A length
    // not below size means the value grew in between.
    if (length >= size) return std::nullopt;
    value.resize(length);
    return windows::utf8(value);
}

// The user's UI language as a locale name ("bg-BG"), with the underscore
// of the other platforms' names.
std::string systemMessageLanguage() {
    wchar_t name[LOCALE_NAME_MAX_LENGTH];
    if (LCIDToLocaleName(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH, 0) == 0)
        return {};
    std::string language = windows::utf8(name);
    for (char& c : language)
        if (c == '-') c = '_';
    return language;
}

}  // namespace os

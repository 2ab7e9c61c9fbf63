// The console of Windows is read and written in UTF-16 (ReadConsoleInputW,
// WriteConsoleW), whatever its code page: the device hands on UTF-8, and
// names typed go to the files as UTF-8, which os/ passes on as UTF-16.
#include "console/charset.h"

namespace console {

Charset Charset::named(std::string_view) { return utf8(); }

Charset Charset::ofLocale() { return utf8(); }

}  // namespace console

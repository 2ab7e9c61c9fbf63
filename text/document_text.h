#pragma once
// The one check of a text that goes into a document: a name from the command
// line, or a name or cell of a list. Every document is UTF-8, and the KML,
// KMZ and GPX ones are XML 1.0, so a text is taken only when it is strict
// UTF-8 and every character is one XML 1.0 allows and does not discourage.
// A C library's conversion to UTF-8 may pass on what is neither (surrogates,
// code points above U+10FFFF, the old five- and six-byte forms), so the
// converted text is checked, never the conversion trusted.

#include <string_view>

namespace text {

// True when `bytes` are UTF-8 in its shortest forms, of scalar values up to
// U+10FFFF and no surrogate, holding no control character (U+0000..U+001F,
// U+007F..U+009F: none belongs in a name or a cell, and XML 1.0 allows only
// tab and the line ends among them) and no noncharacter (U+FDD0..U+FDEF and
// the last two of every plane, U+FFFE and U+FFFF among them).
bool isDocumentText(std::string_view bytes);

}  // namespace text

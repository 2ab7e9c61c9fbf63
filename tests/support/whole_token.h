#pragma once
// A number token held in one piece, through its scanner at once: the plain
// reference against which tokens in pieces are held.

#include <cstdint>
#include <string_view>

#include "numbers/decimal_token.h"

namespace testing_support {

inline bool parseInteger(std::string_view token, std::int32_t& value) {
    numbers::IntegerTokenScanner scanner;
    const char* const end = token.data() + token.size();
    return scanner.scan(token.data(), end) == end && scanner.finish(value);
}

inline bool parseReal(std::string_view token, numbers::DecimalText& text) {
    numbers::RealTokenScanner scanner;
    const char* const end = token.data() + token.size();
    return scanner.scan(token.data(), end) == end && scanner.finish(text);
}

}  // namespace testing_support

#pragma once
// Where a token stands in a list: for naming the place of a failure.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace source {

// As many of a token's bytes as an error line can show: it shows at most 40
// characters, and each byte takes at least one.
inline constexpr std::size_t kTokenBytesKept = 40;

struct TokenPlace {
    std::uint64_t line = 0;    // 1-based
    std::uint64_t column = 0;  // 1-based, counted in bytes
    char firstBytes[kTokenBytesKept] = {};
    std::size_t size = 0;  // how many of firstBytes hold the token
    bool longer = false;   // the token goes on past them
    std::string_view bytes() const { return {firstBytes, size}; }
};

}  // namespace source

#pragma once
// The size of a large random differential run. Every run keeps the edge
// cases and a few thousand random ones; with HEAVY_RANDOM_TESTS set (not
// empty and not 0), as CI sets it, the millions that a change to a fast path
// should meet before it lands.

#include <cstdlib>
#include <string_view>

namespace testing_support {

inline bool heavyRandomTests() {
    const char* const value = std::getenv("HEAVY_RANDOM_TESTS");
    return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

inline long randomCases(long everyday, long heavy) { return heavyRandomTests() ? heavy : everyday; }

}  // namespace testing_support

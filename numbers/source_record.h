#pragma once

#include <cstdint>

#include "numbers/coordinate.h"

namespace numbers {

struct SourceRecord {
    std::int32_t id = 0;
    Coordinate lat;     // decimal degrees
    Coordinate lon;     // decimal degrees
    Coordinate height;  // metres; zero when the list has no heights
};

}  // namespace numbers

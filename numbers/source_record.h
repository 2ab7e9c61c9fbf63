#pragma once

#include <cstdint>

#include "numbers/six_byte_real.h"

namespace numbers {

struct SourceRecord {
    std::int32_t id = 0;
    SixByteReal lat;  // decimal degrees
    SixByteReal lon;  // decimal degrees
    SixByteReal height;  // metres; zero when the list has no heights
};

}  // namespace numbers

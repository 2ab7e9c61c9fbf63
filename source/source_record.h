#pragma once

#include <cstdint>

#include "source/six_byte_real.h"

namespace source {

struct SourceRecord {
    std::int32_t id = 0;
    SixByteReal lat;  // decimal degrees
    SixByteReal lon;  // decimal degrees
};

}  // namespace source

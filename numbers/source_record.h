#pragma once

#include <cstdint>

#include "numbers/coordinate.h"
#include "numbers/record_id.h"

namespace numbers {

struct SourceRecord {
    RecordId id;
    Coordinate lat;     // decimal degrees
    Coordinate lon;     // decimal degrees
    Coordinate height;  // metres; zero when the list has no heights
};

}  // namespace numbers

#pragma once

namespace source {

// How the angles of a whole list are written; picked with one key.
enum class AngleForm {
    DecimalDegrees,         // key "1": id lat lon
    DegreesDecimalMinutes,  // key "2": id latD latM lonD lonM
    DegreesMinutesSeconds,  // key "3": id latD latM latS lonD lonM lonS
};

}  // namespace source

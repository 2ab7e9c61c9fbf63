#pragma once
// An angle written in parts, degrees and minutes or degrees, minutes and
// seconds, composed from its parts as stored. One rule for every input
// shape: the parts may come from the token scanners or from a reader's fast
// path, and give the same angle.

#include "numbers/always_inline.h"
#include "numbers/six_byte_real.h"

namespace numbers {

// The angle is negative when any part carries a minus sign (so "-0" counts);
// its magnitude is composed from the parts' magnitudes, so "-23 30" is -23.5
// degrees, not -22.5. Degrees and minutes are summed first, then the seconds
// are added, each step rounded to the 64-bit significand; 60 and 3600 are
// exact. A pure function: the store, and its test of the range, is the
// caller's.
//
// `parts` are `count` parts of either shape, each with its `minus`, and
// `magnitude(part)` gives a part's stored magnitude, exact. The parts are
// not gathered as long doubles first: on the per-record path each
// magnitude goes straight into the sum, never through memory.
template <int count, typename Part, typename Magnitude>
NUMBERS_ALWAYS_INLINE long double composeAngle(const Part* parts, Magnitude magnitude) {
    static_assert(count == 2 || count == 3, "degrees and minutes, and perhaps seconds");
    long double sum = magnitude(parts[0]) + magnitude(parts[1]) / 60.0L;
    bool minus = parts[0].minus || parts[1].minus;
    if constexpr (count == 3) {
        sum = sum + magnitude(parts[2]) / 3600.0L;
        minus = minus || parts[2].minus;
    }
    return minus ? -sum : sum;
}

// A composed angle stored whose parts are all below 10^7, so that its
// magnitude is zero or lies within 10^-7 / 3600 to about 10^7, where the
// store needs no tests for the ends of the range. A zero stores as zero,
// with or without a minus.
NUMBERS_ALWAYS_INLINE SixByteReal storeComposedWithinRange(long double angle) {
    if (angle == 0) return SixByteReal{};
    return toSixByteRealWithinRange(angle);
}

}  // namespace numbers

#pragma once
// Where a coordinate list's bytes come from: a file, standard input, or the
// console window when the list is typed in.

#include <cstddef>

namespace source {

// Told when a supplier is about to wait for bytes that have not come yet (a
// pipe whose writer is slow or silent), so that what was read before the
// wait is dealt with first rather than held until more comes.
class BeforeWait {
public:
    virtual ~BeforeWait() = default;
    // May end the run by an exception, as a failure of what it deals with.
    virtual void beforeWait() = 0;
};

class ByteSupplier {
public:
    virtual ~ByteSupplier() = default;
    // Who is told before each wait from now on; null for no one. A supplier
    // that never waits (a file, the console's own) tells no one.
    virtual void tellBeforeWait(BeforeWait*) {}
    // Puts up to `capacity` bytes into `buffer` and returns how many; 0 only
    // at the physical end. Failures stop with a RunError.
    virtual std::size_t supply(char* buffer, std::size_t capacity) = 0;
};

}  // namespace source

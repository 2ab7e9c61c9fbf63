#pragma once
// Where a coordinate list's bytes come from: a file, standard input, or the
// console window when the list is typed in.

#include <cstddef>

namespace source {

class ByteSupplier {
public:
    virtual ~ByteSupplier() = default;
    // Puts up to `capacity` bytes into `buffer` and returns how many; 0 only
    // at the physical end. Failures stop with a RunError.
    virtual std::size_t supply(char* buffer, std::size_t capacity) = 0;
};

}  // namespace source

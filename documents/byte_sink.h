#pragma once
// Where a document's bytes go: a file, standard output, or the console window.

#include <cstddef>

namespace documents {

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Writes all `size` bytes or stops with a RunError.
    virtual void put(const char* data, std::size_t size) = 0;
    // True when each write should go out at once (a character device).
    virtual bool immediate() const = 0;
    // Releases the destination; failures stop with a RunError.
    virtual void close() = 0;
};

}  // namespace documents

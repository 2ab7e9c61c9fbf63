#pragma once
// Where a document's bytes go: a file, standard output, or the console window.

#include <cstddef>

namespace documents {

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Writes all `size` bytes or stops with a RunError.
    virtual void put(const char* data, std::size_t size) = 0;
    // True when each write should go out at once (a terminal).
    virtual bool immediate() const = 0;
    // True for a device that is no terminal (the null device, /dev/full):
    // its first write goes out at once, so that one that takes nothing fails
    // there, as with a writer of single pieces; the rest in whole batches.
    virtual bool device() const { return false; }
    // Releases the destination; failures stop with a RunError.
    virtual void close() = 0;
};

}  // namespace documents

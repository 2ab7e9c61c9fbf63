#pragma once
// Where a document's bytes go: a file, standard output, or the console window.

#include <cstddef>
#include <cstdint>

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

    // A container that completes a header at its end (a zip entry's sizes)
    // writes over bytes it put before. Only a regular file not opened for
    // appending, and ending where the first byte goes, can take that; a pipe
    // or a device cannot.
    virtual bool rewritable() const { return false; }
    // Writes `size` bytes over those put from `offset` on (counted from the
    // first byte put) or stops with a RunError; only when rewritable().
    virtual void rewrite(std::uint64_t offset, const char* data, std::size_t size);
    // Cuts the destination back to where its first byte went: a container
    // that cannot be completed is then absent. Only when rewritable().
    virtual void takeBack() {}
    // While `ready`, a signal that ends the program (which no unwinding
    // survives) takes the destination back as takeBack would, before it
    // ends it. Only when rewritable().
    virtual void takeBackOnEnding(bool ready) { (void)ready; }
};

}  // namespace documents

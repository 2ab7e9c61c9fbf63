#pragma once
// A list in a named file or on standard input, opened for reading.

#include <memory>
#include <string>

#include "os/waiting.h"
#include "source/byte_supplier.h"

namespace source {

struct OpenedList {
    int fd;  // the open descriptor; standard input's for an empty name
    std::unique_ptr<ByteSupplier> supplier;
};

// Opens the named file; an empty name reads standard input. Failure:
// RunError with the mapped system error number (opening a directory: 5).
// With `waiting`, a file that is a pipe, a FIFO, a socket or a device is
// read only once it has bytes, `waiting` taking care of the time between
// and of stops; a FIFO is opened without waiting for a writer; and
// `waiting` has a look at each block. The descriptor stays the caller's to
// close.
OpenedList openList(const std::string& name, os::Waiting* waiting);

}  // namespace source

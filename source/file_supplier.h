#pragma once
// A list in a named file or on standard input, opened for reading.

#include <cstdint>
#include <memory>
#include <string>

#include "os/files.h"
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

// The open list as a reader holds it: the supplier its bytes come from and
// the descriptor behind it (-1 for a supplier given from outside), which
// tells the file apart and is closed once the reading is over.
class ListInput {
public:
    ListInput() = default;
    // A descriptor still open is closed without a word: the run has already
    // ended some other way.
    ~ListInput();
    ListInput(const ListInput&) = delete;
    ListInput& operator=(const ListInput&) = delete;

    // The named file as openList opens it; an empty name reads standard input.
    void open(const std::string& name, os::Waiting* waiting);
    void openSupplier(std::unique_ptr<ByteSupplier> supplier);
    // Lets the supplier go and closes the file (never standard input).
    // Failure: RunError at the list's close.
    void close();

    bool isOpen() const { return supplier_ != nullptr; }

    // Several editors and spreadsheet exports begin a UTF-8 text with the
    // byte order mark EF BB BF, no part of the list's first line though it
    // counts as bytes of the list. A supplier may hand its three bytes over
    // in parts: the first block is gathered until it shows whether it begins
    // with the mark.
    static constexpr std::size_t kByteOrderMarkSize = 3;
    struct Start {
        std::size_t size;  // the bytes in the block, the mark's among them
        bool ended;        // the list ended within them
        bool marked;       // they begin with the mark
    };
    Start supplyStart(char* block, std::size_t capacity);
    std::size_t supply(char* buffer, std::size_t capacity) { return supplier_->supply(buffer, capacity); }
    void tellBeforeWait(BeforeWait* beforeWait) {
        if (supplier_) supplier_->tellBeforeWait(beforeWait);
    }
    // The open file's identity; false for a supplier, or a file the system
    // cannot tell apart.
    bool identity(os::FileIdentity& identity) const;
    // The size of the open file where it is a regular one, whose bytes are
    // all there to be read; 0 for any other (a pipe, a device, a supplier).
    std::uint64_t regularFileSize() const;

private:
    std::unique_ptr<ByteSupplier> supplier_;
    int fd_ = -1;
};

}  // namespace source

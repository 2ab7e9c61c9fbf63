#pragma once
// TextOutput: the result file as text lines, each ended by CR LF.
//
// The 128-byte block is the unit of what goes out: whatever happens, the file
// holds a number of whole blocks of the document, and after close the rest.
// A file, a pipe or a device is handed its blocks 512 at a time (64 KiB), in
// one write each. On a terminal what each write produced goes out at once;
// so does the first write to any other device, where one that takes nothing
// (/dev/full) fails as with a writer of single pieces.
//
// A run that stops early (the destructor without close) writes out every
// whole block produced and not yet written, never the partial block: the file
// then holds exactly what a writer of single blocks, sending each block as it
// filled, would have left.

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "documents/byte_sink.h"
#include "os/waiting.h"

namespace documents {

class TextOutput {
public:
    static constexpr std::size_t kBlock = 128;
    // One write() to a file or pipe: 512 blocks, a multiple of the page size.
    static constexpr std::size_t kBatch = 512 * kBlock;
    // The most that reserve() hands out at once.
    static constexpr std::size_t kMostReserved = 1024;

    TextOutput();
    // Writes out the whole blocks not yet written (not after a failed write)
    // and swallows a failure or a stop in doing so (the run is ending for a
    // reason of its own, the one reported).
    ~TextOutput();
    TextOutput(const TextOutput&) = delete;
    TextOutput& operator=(const TextOutput&) = delete;

    // Creates the named file, or empties it; an empty name means standard
    // output. Failures stop with the mapped system error number. With
    // `waiting`, a FIFO that no process reads yet is opened as soon as one
    // does, and a pipe, FIFO or socket is written without ever blocking,
    // `waiting` taking care of the time between and of stops.
    void create(const std::string& name, os::Waiting* waiting = nullptr);
    // Writes to descriptor `fd`, open for writing and kept open by its owner
    // (standard output, a descriptor the document was named by, a file
    // being staged): close() writes out the rest and leaves it open.
    void createOnDescriptor(int fd, os::Waiting* waiting = nullptr);
    void createOn(std::unique_ptr<ByteSink> sink);

    // Packs the document on its way to the destination (a KMZ's zip):
    // `packing` wraps the sink of each create that follows. A packing
    // writes over bytes it put, so a FIFO named as its destination is
    // refused by create before it is opened.
    using Packing = std::unique_ptr<ByteSink> (*)(std::unique_ptr<ByteSink> destination);
    void packWith(Packing packing) { packing_ = packing; }

    // The usual case stays inline: bytes that fit in the batch being filled.
    // A terminal has no room at all, so every write takes writeAcross.
    void write(std::string_view text) {
        if (text.size() < room_ - filled_) {
            std::memcpy(buffer_.get() + filled_, text.data(), text.size());
            filled_ += text.size();
            return;
        }
        writeAcross(text);
    }
    void write(const char* begin, const char* end) { write(std::string_view(begin, std::size_t(end - begin))); }
    void lineEnd() { write("\r\n"); }

    // Room for up to `most` bytes (at most kMostReserved) to be formed in
    // place; commit(end) then takes the bytes up to `end` as one write.
    char* reserve(std::size_t most) {
        if (most > kCapacity - filled_) sendBatch();
        return buffer_.get() + filled_;
    }
    void commit(const char* end) {
        filled_ = std::size_t(end - buffer_.get());
        if (immediate_) sendAtOnce();
    }

    // Whether reserve(most) has its room in the batch being filled and the
    // bytes need not go out at once: false near a batch's end and on a
    // terminal (no room at all), where reserve and commit do. Then next()
    // is that room and commitInBatch takes what was formed in it, nothing
    // called on the way, so that a record's writer taking it stays a leaf.
    bool hasRoomInBatch(std::size_t most) const { return filled_ + most <= room_; }
    char* next() { return buffer_.get() + filled_; }
    void commitInBatch(const char* end) { filled_ = std::size_t(end - buffer_.get()); }

    // Writes out the whole blocks not yet written; the partial block stays.
    // A stop calls this before it unwinds further, so that a failure to write
    // them is reported as what stopped the run: a writer of single blocks
    // would have met it before anything that came after those blocks.
    void writeOutWholeBlocks();

    // Writes out the rest and releases the destination.
    void close();

private:
    static constexpr std::size_t kCapacity = kBatch + kMostReserved;

    void writeAcross(std::string_view text);  // copies in pieces, sends batches as they fill
    void sendBatch();                         // the first kBatch bytes, when there are that many
    void sendAtOnce();                        // a terminal: everything, block by block
    void endProbe();                          // a device's first write went out: batches from now
    void send(std::size_t size);              // the first `size` bytes; the rest moves down
    void put(const char* data, std::size_t size);  // to the sink; a failure leaves failed_ set

    Packing packing_ = nullptr;
    std::unique_ptr<ByteSink> sink_;
    std::unique_ptr<char[]> buffer_;
    std::size_t filled_ = 0;
    std::size_t room_ = 0;  // kCapacity for a file, pipe or device, 0 for a terminal
    bool immediate_ = false;  // the sink's immediate(), asked once; or a device's first write
    bool probing_ = false;    // a device but a terminal, before its first write went out
    std::size_t sentAtOnce_ = 0;  // bytes written at once, before the batches
    bool failed_ = false;     // a write failed: nothing more goes out
};

}  // namespace documents

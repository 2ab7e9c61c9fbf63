#pragma once
// A document deflated in pieces of a fixed size, on worker threads where
// the document is large enough to pay for them, and joined into one raw
// deflate stream, as parallel gzip tools make theirs. The first 4 MiB
// (kPiecesAlone pieces) are one stream on the calling thread, flushed to a
// byte boundary where the document goes on past them, so a document of up
// to 4 MiB (some 34 000 points) is the one stream it always was, made as
// fast; each later piece is deflated
// on its own with the 32 KiB before it as its dictionary and ended on a
// byte boundary (an empty stored block, zlib's sync flush), the last with
// the stream's end. So the stream depends on the document's bytes and the
// pieces' size alone, never on how many threads deflated them: the same
// bytes on one core and on many.
//
// The pieces go out in the document's order, each as soon as it and every
// one before it are deflated; a bounded ring of them is in flight, so memory
// stays flat whatever the document's size. The checksum (CRC-32) of the
// whole document is combined from those of the pieces.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace documents {

class PieceDeflate {
public:
    // Where the deflated bytes go, in order, on the thread that puts.
    using Out = std::function<void(const unsigned char* data, std::size_t size)>;

    // The document's bytes per piece, and the window before each that
    // primes it.
    static constexpr std::size_t kPieceSize = std::size_t(1) << 17;
    static constexpr std::size_t kWindow = std::size_t(1) << 15;

    // `workers` threads deflate the pieces after the first kPiecesAlone,
    // which the calling thread deflates itself (with 0 workers, all of
    // them); they start at the first such piece. `level` is zlib's.
    static constexpr std::uint64_t kPiecesAlone = 32;
    PieceDeflate(int level, int workers, Out out);
    // Stops the workers; what was not given out is dropped.
    ~PieceDeflate();
    PieceDeflate(const PieceDeflate&) = delete;
    PieceDeflate& operator=(const PieceDeflate&) = delete;

    // Takes the document's bytes, giving out the pieces deflated so far.
    // Fails with the want of memory (zlib's one failure, or the buffers')
    // at the write site.
    void put(const char* data, std::size_t size);
    // The last piece with the stream's end, and every piece still to go out.
    void finish();

    std::uint32_t crc() const { return crc_; }
    std::uint64_t size() const { return size_; }

    // How many workers pay here: as many as the processors the program may
    // run on (the calling thread, which makes the document, costs a tenth of
    // deflate's time and mostly waits), none on a single one, and at most
    // kMostWorkers, which bounds the memory.
    static constexpr int kMostWorkers = 8;
    static int workersAvailable();

private:
    struct Piece;
    class Stream;

    void submit(bool last);
    void deflateOn(Piece& piece, Stream& stream);
    // Gives out the oldest piece in flight, waiting for it when `wait`;
    // false when there is none or it is not done.
    bool giveOutOldest(bool wait);
    void take(const char* data, std::size_t size);
    bool workersStarted();
    void work();

    const int level_;
    const int workers_;
    Out out_;
    std::vector<Piece> ring_;
    std::unique_ptr<Stream> own_;  // the calling thread's, for work without workers
    std::size_t filling_ = 0;      // the piece being filled
    std::size_t oldest_ = 0;       // the oldest piece in flight, to go out first
    std::size_t inFlight_ = 0;
    std::uint64_t submitted_ = 0;
    std::uint32_t crc_ = 0;
    std::uint64_t size_ = 0;

    std::mutex lock_;
    std::condition_variable queued_;  // workers wait for a piece
    std::condition_variable done_;    // the calling thread waits for the oldest
    std::size_t nextToTake_ = 0;
    std::size_t waiting_ = 0;         // pieces queued, not taken
    bool stopping_ = false;
    bool triedWorkers_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace documents

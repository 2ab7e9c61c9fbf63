#include "documents/piece_deflate.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>
#include <zlib.h>

#include "errors/run_error.h"
#include "os/processors.h"
#include "os/system_errors.h"

namespace documents {

// One deflate state, reset for each piece: raw deflate (the zip entry holds
// no zlib header) with zlib's default window and memory, as the zip library
// sets them for its own deflate.
class PieceDeflate::Stream {
public:
    explicit Stream(int level) {
        if (deflateInit2(&z_, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
    }
    ~Stream() { deflateEnd(&z_); }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    z_stream& z() { return z_; }

private:
    z_stream z_{};
};

// The window before the piece, then the piece, in one buffer; the deflated
// bytes after it. The first piece has no window.
struct PieceDeflate::Piece {
    std::unique_ptr<unsigned char[]> input;
    std::uint64_t index = 0;  // in the document
    std::size_t window = 0;
    std::size_t size = 0;
    bool last = false;
    std::vector<unsigned char> output;
    std::size_t deflated = 0;
    std::uint32_t crc = 0;
    bool failed = false;
    bool done = false;

    unsigned char* bytes() { return input.get() + kWindow; }
    void make();
};

int PieceDeflate::workersAvailable() {
    const int processors = os::processorsAvailable();
    return processors <= 1 ? 0 : std::min(processors, kMostWorkers);
}

// A ring of twice as many pieces as workers keeps each busy while the
// calling thread fills the next and gives out the oldest.
PieceDeflate::PieceDeflate(int level, int workers, Out out)
    : level_(level), workers_(std::clamp(workers, 0, kMostWorkers)), out_(std::move(out)),
      ring_(std::size_t(workers_ == 0 ? 2 : 2 * workers_)) {}

// A piece's buffers are made when the ring first reaches it: a small
// document takes one.
void PieceDeflate::Piece::make() {
    if (!input) input.reset(new unsigned char[kWindow + kPieceSize]);
}

PieceDeflate::~PieceDeflate() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    queued_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void PieceDeflate::put(const char* data, std::size_t size) {
    try {
        take(data, size);
    } catch (const std::bad_alloc&) {
        errors::failSystem(os::kErrorNoMemory, nullptr, errors::FailSite::ResultWrite);
    }
}

void PieceDeflate::take(const char* data, std::size_t size) {
    while (size > 0) {
        Piece& piece = ring_[filling_];
        piece.make();
        const std::size_t taken = std::min(size, kPieceSize - piece.size);
        std::memcpy(piece.bytes() + piece.size, data, taken);
        piece.size += taken;
        data += taken;
        size -= taken;
        if (piece.size == kPieceSize) submit(false);
    }
}

void PieceDeflate::finish() {
    try {
        ring_[filling_].make();
        submit(true);
    } catch (const std::bad_alloc&) {
        errors::failSystem(os::kErrorNoMemory, nullptr, errors::FailSite::ResultWrite);
    }
    while (giveOutOldest(true)) {
    }
}

// The piece filled goes to a worker (or is deflated here), and the next
// one, once the ring has it free, is primed with the window that ends this.
void PieceDeflate::submit(bool last) {
    Piece& piece = ring_[filling_];
    piece.last = last;
    piece.done = false;
    piece.index = submitted_++;
    ++inFlight_;
    if (workers_ == 0 || piece.index < kPiecesAlone || !workersStarted()) {
        // No workers, or the document's first 4 MiB: a list of a few
        // thousand points is done before threads would pay for their start
        // (measured: a 1.2 MB document took 10% longer with them).
        if (!own_) own_ = std::make_unique<Stream>(level_);
        deflateOn(piece, *own_);
        piece.done = true;
    } else {
        {
            std::lock_guard<std::mutex> guard(lock_);
            ++waiting_;
        }
        queued_.notify_one();
    }
    if (last) return;
    const std::size_t next = (filling_ + 1) % ring_.size();
    while (inFlight_ == ring_.size()) giveOutOldest(true);
    Piece& primed = ring_[next];
    primed.make();
    std::memcpy(primed.input.get(), piece.bytes() + piece.size - kWindow, kWindow);
    primed.window = kWindow;
    primed.size = 0;
    filling_ = next;
    while (giveOutOldest(false)) {
    }
}

bool PieceDeflate::giveOutOldest(bool wait) {
    if (inFlight_ == 0) return false;
    Piece& piece = ring_[oldest_];
    if (!threads_.empty()) {
        std::unique_lock<std::mutex> guard(lock_);
        if (!piece.done && !wait) return false;
        done_.wait(guard, [&] { return piece.done; });
    }
    if (piece.failed) errors::failSystem(os::kErrorNoMemory, nullptr, errors::FailSite::ResultWrite);
    out_(piece.output.data(), piece.deflated);
    crc_ = std::uint32_t(crc32_combine(crc_, piece.crc, z_off_t(piece.size)));
    size_ += piece.size;
    oldest_ = (oldest_ + 1) % ring_.size();
    --inFlight_;
    return true;
}

// Deflates one piece. The document's first 4 MiB are one stream on the
// calling thread, its pieces taken on without a flush, then flushed to a
// byte boundary (or ended); every later piece is deflated anew, primed with
// its window, and flushed to a byte boundary, the last ended. The output
// grows in the rare case that deflate's bound and the flush's few bytes do
// not fit.
void PieceDeflate::deflateOn(Piece& piece, Stream& stream) {
    try {
        z_stream& z = stream.z();
        const bool goesOn = piece.index + 1 < kPiecesAlone;  // the first stream goes on past it
        if (piece.index >= kPiecesAlone || piece.index == 0) {
            piece.failed = deflateReset(&z) != Z_OK;
            if (!piece.failed && piece.window != 0)
                piece.failed =
                    deflateSetDictionary(&z, piece.input.get() + kWindow - piece.window, uInt(piece.window)) != Z_OK;
        }
        const int flush = piece.last ? Z_FINISH : goesOn ? Z_NO_FLUSH : Z_SYNC_FLUSH;
        // Room for deflate's bound and the flush's few bytes: a small
        // document's one piece takes no more than it needs.
        const std::size_t bound = deflateBound(&z, uLong(piece.size)) + 64;
        if (piece.output.size() < bound) piece.output.resize(bound);
        z.next_in = piece.bytes();
        z.avail_in = uInt(piece.size);
        std::size_t deflated = 0;
        while (!piece.failed) {
            z.next_out = piece.output.data() + deflated;
            z.avail_out = uInt(piece.output.size() - deflated);
            const int result = deflate(&z, flush);
            deflated = piece.output.size() - z.avail_out;
            if (result == Z_STREAM_ERROR) piece.failed = true;
            if (flush == Z_FINISH ? result == Z_STREAM_END : z.avail_in == 0 && z.avail_out != 0) break;
            piece.output.resize(piece.output.size() * 2);
        }
        piece.deflated = deflated;
        piece.crc = std::uint32_t(crc32(0, piece.bytes(), uInt(piece.size)));
    } catch (const std::bad_alloc&) {
        piece.failed = true;
    }
}

// Starts the workers once, taking the pieces from the one being filled on;
// false when not even one could be started (the system's limit on threads
// reached), and then the pieces are deflated here, to the same bytes.
bool PieceDeflate::workersStarted() {
    if (!threads_.empty() || triedWorkers_) return !threads_.empty();
    triedWorkers_ = true;
    nextToTake_ = filling_;
    try {
        threads_.reserve(std::size_t(workers_));
        for (int i = 0; i < workers_; ++i) threads_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
    }
    return !threads_.empty();
}

// Takes the queued pieces in the document's order, each deflated with the
// worker's own state.
void PieceDeflate::work() {
    std::unique_ptr<Stream> stream;
    try {
        stream = std::make_unique<Stream>(level_);
    } catch (const std::bad_alloc&) {
    }
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        queued_.wait(guard, [&] { return stopping_ || waiting_ > 0; });
        if (stopping_) return;
        Piece& piece = ring_[nextToTake_];
        nextToTake_ = (nextToTake_ + 1) % ring_.size();
        --waiting_;
        guard.unlock();
        if (stream)
            deflateOn(piece, *stream);
        else
            piece.failed = true;
        guard.lock();
        piece.done = true;
        done_.notify_all();
    }
}

}  // namespace documents

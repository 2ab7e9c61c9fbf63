#pragma once
// What the reader targets share: the input handed out in pieces, the check
// that a stored value is canonical, and the comparison of two reads' ends.
// Each target defines violated(), which names its reader and aborts.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>

#include "errors/run_error.h"
#include "numbers/six_byte_real.h"
#include "source/byte_supplier.h"

namespace fuzz_support {

[[noreturn]] void violated(const char* what);

// Hands out the input in pieces of at most `piece` bytes; counts the calls
// made after the end, so that a reader asking for ever is caught.
class MemorySupplier final : public source::ByteSupplier {
public:
    MemorySupplier(const std::uint8_t* data, std::size_t size, std::size_t piece)
        : data_(data), size_(size), piece_(piece) {}

    std::size_t supply(char* buffer, std::size_t capacity) override {
        const std::size_t n = std::min({capacity, piece_, size_ - pos_});
        if (n == 0 && ++callsAtEnd_ > kMaxCallsAtEnd) violated("the reader keeps asking for bytes after the end");
        if (n > 0) std::memcpy(buffer, data_ + pos_, n);
        pos_ += n;
        return n;
    }

private:
    // A reader may look at the end more than once (each end test, each token);
    // thousands of times for one list means it is not moving on.
    static constexpr int kMaxCallsAtEnd = 10000;
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t piece_;
    std::size_t pos_ = 0;
    int callsAtEnd_ = 0;
};

// The small pieces of the second read, their length varying with the input
// so that the block boundaries fall everywhere.
inline std::size_t smallPiece(std::size_t size) {
    static constexpr std::size_t kSmallPieces[] = {1, 2, 3, 5, 8, 13};
    return kSmallPieces[size % std::size(kSmallPieces)];
}

// Storing a value again changes nothing, and zero is the one all-zero pattern.
inline void checkCanonical(const numbers::SixByteReal& v) {
    if (v.isZero()) {
        if (v != numbers::SixByteReal{}) violated("a zero value is not the all-zero pattern");
        return;
    }
    const long double x = v.toLongDouble();
    if (!std::isfinite(x) || x == 0) violated("a nonzero value is not finite and nonzero");
    try {
        if (numbers::toSixByteReal(x, errors::FailSite::SourceStore) != v) violated("storing a value again changes it");
    } catch (const errors::RunError&) {
        violated("storing a value again overflows");
    }
}

// Both reads ended alike: at the list's end, or with the same code at the
// same site.
inline bool sameEnd(const std::optional<errors::RunError>& a, const std::optional<errors::RunError>& b) {
    return a.has_value() == b.has_value() && (!a || (a->code == b->code && a->site == b->site));
}

}  // namespace fuzz_support

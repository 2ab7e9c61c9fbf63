// The places a failure names: the token's line and column, counted as the
// bytes go by, and its first bytes, kept when its block is replaced.

#include <algorithm>

#include "source/source_reader.h"

namespace source {
namespace {

bool isTokenByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte > ' ' && byte != 26;
}

// Copies token bytes from [p, end) after the `size` already in `head`, up to
// the first byte that is not one or a full head; returns where it stopped.
const char* copyTokenBytes(const char* p, const char* end, char* head, std::size_t& size) {
    for (; p != end && size < kTokenBytesKept && isTokenByte(*p); ++p) head[size++] = *p;
    return p;
}

}  // namespace

// Before a block is replaced: the first bytes of a token that began in it, or
// of one that began earlier and has run through it, are kept.
void SourceReader::keepTokenHead() {
    const std::uint64_t blockEnd = offsetOf(end_);
    if (token_.offset >= blockOffset_ && token_.offset < blockEnd) {
        tokenHeadSize_ = 0;
        copyTokenBytes(buffer_.get() + (token_.offset - blockOffset_), end_, tokenHead_, tokenHeadSize_);
    } else if (token_.offset + tokenHeadSize_ == blockOffset_) {
        copyTokenBytes(buffer_.get(), end_, tokenHead_, tokenHeadSize_);
    }
}

TokenPlace SourceReader::lastTokenPlace() const {
    if (placeHeld_) return heldPlace_;
    TokenPlace place;
    place.line = token_.line;
    place.column = token_.offset - token_.lineStart + 1;
    if (placeIsRecord_) return place;
    const char* p;
    if (token_.offset >= blockOffset_) {
        p = copyTokenBytes(buffer_.get() + (token_.offset - blockOffset_), end_, place.firstBytes, place.size);
    } else {
        std::copy(tokenHead_, tokenHead_ + tokenHeadSize_, place.firstBytes);
        place.size = tokenHeadSize_;
        // A head that ends where this block begins goes on in it; one that
        // ends earlier is full, and the token has run on past it.
        if (token_.offset + tokenHeadSize_ != blockOffset_) {
            place.longer = true;
            return place;
        }
        p = copyTokenBytes(buffer_.get(), end_, place.firstBytes, place.size);
    }
    // What follows in the block says whether the token goes on. At the
    // block's end it is not known without reading on, which could wait for a
    // pipe; the bytes in view are shown as the whole token.
    place.longer = p != end_ && isTokenByte(*p);
    return place;
}

}  // namespace source

#pragma once
// A coordinate list held in memory, handed out in pieces of a chosen size so
// that tests also cross the reader's buffer boundaries byte by byte.

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "source/byte_supplier.h"
#include "source/source_reader.h"

namespace testing_support {

class MemorySupplier final : public source::ByteSupplier {
public:
    MemorySupplier(std::string bytes, std::size_t piece) : bytes_(std::move(bytes)), piece_(piece) {}
    std::size_t supply(char* buffer, std::size_t capacity) override {
        const std::size_t n = std::min({capacity, piece_, bytes_.size() - at_});
        std::memcpy(buffer, bytes_.data() + at_, n);
        at_ += n;
        return n;
    }

private:
    std::string bytes_;
    std::size_t piece_;
    std::size_t at_ = 0;
};

inline void openText(source::SourceReader& reader, std::string text, std::size_t piece = 1 << 20) {
    reader.openSupplier(std::make_unique<MemorySupplier>(std::move(text), piece));
}

}  // namespace testing_support

#pragma once
// RecordId: a record's number as a record holds it. Either its value, or,
// for a token of one to seven digits with no sign and no leading zero (a
// lone 0 aside), the token's own digits: they are the value's text as
// formatInteger writes it, so a document copies them, and the value is
// worked out from them only where it is asked for.

#include <cstdint>
#include <cstring>

#include "numbers/always_inline.h"
#include "numbers/eight_digits.h"

namespace numbers {

class RecordId {
public:
    constexpr RecordId() = default;
    constexpr RecordId(std::int32_t value) : bits_(std::uint32_t(value)) {}  // NOLINT: a value is an id

    // The token's first eight bytes, of which the first `count` (1 to 7) are
    // its digits, the first of them not 0 unless it is the only one.
    NUMBERS_ALWAYS_INLINE static RecordId fromDigits(std::uint64_t chunk, int count) {
        RecordId id;
        const int rest = 64 - 8 * count;  // 8 to 56: the bytes after the digits shifted out and back
        id.bits_ = ((chunk << rest) >> rest) | (std::uint64_t(count) << 56);
        return id;
    }

    // The digits in the low bytes and their count in the top one, or the
    // value in the low 32 bits and a zero top byte.
    bool holdsText() const { return (bits_ >> 56) != 0; }
    std::int32_t value() const {
        if (!holdsText()) return static_cast<std::int32_t>(std::uint32_t(bits_));
        return static_cast<std::int32_t>(valueOfDigits(bits_, int(bits_ >> 56)));
    }
    operator std::int32_t() const { return value(); }  // NOLINT: an id is its value

    // Writes the digits held: eight bytes, so up to seven past their end are
    // written over.
    NUMBERS_ALWAYS_INLINE char* copyText(char* out) const {
        std::memcpy(out, &bits_, 8);
        return out + (bits_ >> 56);
    }

private:
    std::uint64_t bits_ = 0;
};

}  // namespace numbers

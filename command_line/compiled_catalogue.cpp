#include "command_line/compiled_catalogue.h"

#include <cstdint>
#include <string>

namespace command_line {
namespace {

// The .mo file's magic number, as written in the byte order of the machine
// that wrote it.
constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::uint32_t kMagicSwapped = 0xde120495;

}  // namespace

std::uint32_t CompiledCatalogue::word(std::size_t offset) const {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= std::uint32_t(bytes_[offset + i]) << (8 * i);
    return swapped_ ? __builtin_bswap32(value) : value;
}

CompiledCatalogue::CompiledCatalogue(const CompiledCatalogueData& data) : bytes_(data.bytes), size_(data.size) {
    if (size_ < 28) return;
    const std::uint32_t magic = word(0);
    if (magic != kMagic && magic != kMagicSwapped) return;
    swapped_ = magic == kMagicSwapped;
    const std::size_t count = word(8), originals = word(12), translations = word(16);
    // Each table holds a length and an offset per string; every string ends
    // in a NUL inside the file.
    if (originals > size_ || translations > size_ || count > (size_ - originals) / 8 || count > (size_ - translations) / 8)
        return;
    count_ = count;
    originals_ = originals;
    translations_ = translations;
    for (std::size_t i = 0; i < count; ++i) {
        for (const std::size_t table : {originals_, translations_}) {
            const std::size_t length = word(table + 8 * i), offset = word(table + 8 * i + 4);
            if (offset > size_ || length >= size_ - offset || bytes_[offset + length] != 0) {
                count_ = 0;
                return;
            }
        }
    }
}

std::string_view CompiledCatalogue::string(std::size_t table, std::size_t index) const {
    return {reinterpret_cast<const char*>(bytes_) + word(table + 8 * index + 4), word(table + 8 * index)};
}

// msgfmt sorts the originals by their bytes.
std::size_t CompiledCatalogue::indexOf(std::string_view key) const {
    std::size_t low = 0, high = count_;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        const int order = string(originals_, middle).compare(key);
        if (order == 0) return middle;
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return count_;
}

const char* CompiledCatalogue::find(std::string_view english) const {
    const std::size_t index = indexOf(english);
    if (index == count_ || english.empty()) return nullptr;
    return string(translations_, index).data();
}

const char* CompiledCatalogue::findPlural(std::string_view singular, std::string_view plural,
                                          unsigned long count) const {
    // A text with a plural is kept under both English forms, NUL between,
    // and its translation holds each form, NUL after each.
    std::string key(singular);
    key += '\0';
    key += plural;
    const std::size_t index = indexOf(key);
    if (index == count_) return nullptr;
    const std::string_view forms = string(translations_, index);
    if (count == 1) return forms.data();
    const std::size_t nul = forms.find('\0');
    return nul == std::string_view::npos ? nullptr : forms.data() + nul + 1;
}

}  // namespace command_line

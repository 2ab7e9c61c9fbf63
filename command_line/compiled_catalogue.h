#pragma once
// A message catalogue compiled into the program: the bytes msgfmt makes of
// a language's .po file (a GNU .mo file), put into the program at build time
// (cmake/embed_catalogues.cmake), for a platform whose system packages hold
// no gettext (Windows). The same texts as the system's catalogues, from the
// same po/ files, looked up as gettext looks them up.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace command_line {

struct CompiledCatalogueData {
    const char* language;  // "bg", as the .po file is named
    const unsigned char* bytes;
    std::size_t size;
};

// The catalogues of the build's languages (compiled_catalogues.cpp, made by
// the build).
extern const CompiledCatalogueData kCompiledCatalogues[];
extern const std::size_t kCompiledCatalogueCount;

class CompiledCatalogue {
public:
    // An empty catalogue where `data` is no whole .mo file.
    explicit CompiledCatalogue(const CompiledCatalogueData& data);

    bool empty() const { return count_ == 0; }
    // The catalogue's originals in its order: the English texts, a text
    // with a plural as its two forms with a NUL between, and first the
    // empty one of the header.
    std::size_t size() const { return count_; }
    std::string_view original(std::size_t index) const { return string(originals_, index); }
    // The translation of `english`; null where there is none.
    const char* find(std::string_view english) const;
    // The form for `count` of the text with these two English forms; null
    // where there is none. Every language built has two forms, the first
    // for one (the build checks each .po's plural rule).
    const char* findPlural(std::string_view singular, std::string_view plural, unsigned long count) const;

private:
    std::uint32_t word(std::size_t offset) const;
    // The index of the original `key`, or count_ where it has none.
    std::size_t indexOf(std::string_view key) const;
    std::string_view string(std::size_t table, std::size_t index) const;

    const unsigned char* bytes_ = nullptr;
    std::size_t size_ = 0;
    bool swapped_ = false;
    std::size_t count_ = 0, originals_ = 0, translations_ = 0;
};

}  // namespace command_line

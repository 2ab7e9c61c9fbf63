#pragma once
// What the documents make of a delimited list's texts: its columns' names
// escaped once per document for each format, the texts of each record
// escaped as they go out, and a colour per value of one column.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "documents/document_settings.h"
#include "documents/text_output.h"
#include "numbers/record_texts.h"

namespace documents {

// Clearly different colours, told apart on a map and by most readers with
// a colour deficiency; the values of a column take them in turn, and from
// the thirteenth value on they come round again.
inline constexpr int kPaletteSize = 12;
Colour paletteColour(int index);

class RowTexts {
public:
    RowTexts() = default;
    explicit RowTexts(const CarriedColumns& columns);

    bool rows() const { return columns_.rows; }
    std::size_t count() const { return columns_.names.size(); }
    int description() const { return columns_.description; }
    int code() const { return columns_.code; }
    bool coloured() const { return columns_.colourBy >= 0; }
    const std::string& xmlName(std::size_t i) const { return xmlNames_[i]; }
    const std::string& jsonName(std::size_t i) const { return jsonNames_[i]; }

    // The palette's index of the record's value of the colouring column:
    // each value takes the next colour when first met, so a list gives the
    // same colours on every run. A new document starts over.
    int colourOf(const numbers::RecordTexts& texts) const { return coloured() ? colourOfValue(texts) : -1; }
    void restart() const { colours_.clear(); }

private:
    int colourOfValue(const numbers::RecordTexts& texts) const;
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    CarriedColumns columns_;
    std::vector<std::string> xmlNames_;
    std::vector<std::string> jsonNames_;
    mutable std::unordered_map<std::string, int, Hash, std::equal_to<>> colours_;
};

// A text of a record as XML character data, or as the inside of a JSON
// string, written in pieces of whatever length.
void writeXmlText(TextOutput& result, std::string_view text);
void writeJsonText(TextOutput& result, std::string_view text);

}  // namespace documents

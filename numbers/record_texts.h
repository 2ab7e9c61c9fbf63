#pragma once
// The texts a record of a delimited list carries besides its numbers: its
// name as written and the list's other columns, in UTF-8. Views into the
// reader's row, good until the next record is read.

#include <cstddef>
#include <string_view>

namespace numbers {

struct RecordTexts {
    std::string_view name;                    // empty: the point has no name
    const std::string_view* cells = nullptr;  // the carried columns, in their order
    std::size_t cellCount = 0;
    // No text holds a byte that XML or JSON escapes (& < > " \ or a control
    // character): the documents may copy them as they are.
    bool plain = false;
};

}  // namespace numbers

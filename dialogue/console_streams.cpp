/*
 * Feeds typed lines to a reader in pieces no larger than its buffer, and passes a document's bytes
 * on to the same console.
 */
#include "dialogue/console_streams.h"

#include <cstring>

namespace dialogue {

std::size_t ConsoleListSupplier::supply(char* buffer, std::size_t capacity) {
    // A loop, since a last line without bytes leaves nothing to copy: the next turn then returns
    // 0, the end of the list.
    while (taken_ == line_.size()) {
        if (ended_) return 0;
        const console::Console::ListLine typed = console_.readListLine();
        line_ = console_.bytesOf(typed.text);
        taken_ = 0;
        if (typed.endsList)
            ended_ = true;
        else
            line_ += '\r';
    }
    const std::size_t left = line_.size() - taken_;
    const std::size_t size = left < capacity ? left : capacity;
    std::memcpy(buffer, line_.data() + taken_, size);
    taken_ += size;
    return size;
}

void ConsoleDocumentSink::put(const char* data, std::size_t size) {
    console_.write(std::string_view(data, size));
}

}  // namespace dialogue

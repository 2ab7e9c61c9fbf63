#pragma once
// The console window standing in for a file: a list typed into it as the
// source, and a document shown in it as the result. Both are used when a
// name is left empty and the standard stream is the console's own terminal.

#include <cstddef>
#include <string>

#include "console/console.h"
#include "documents/byte_sink.h"
#include "source/byte_supplier.h"

namespace dialogue {

// The list as typed: each line's bytes as typed, followed by CR, until a
// Ctrl+Z ends the list (what was typed before it on that line still counts).
class ConsoleListSupplier final : public source::ByteSupplier {
public:
    explicit ConsoleListSupplier(console::Console& console) : console_(console) {}
    std::size_t supply(char* buffer, std::size_t capacity) override;

private:
    console::Console& console_;
    std::string line_;
    std::size_t taken_ = 0;
    bool ended_ = false;
};

// The document shown through the console's write rules: CR starts a new row,
// LF is ignored. Each write goes out at once, as to any terminal.
class ConsoleDocumentSink final : public documents::ByteSink {
public:
    explicit ConsoleDocumentSink(console::Console& console) : console_(console) {}
    void put(const char* data, std::size_t size) override;
    bool immediate() const override { return true; }
    void close() override {}

private:
    console::Console& console_;
};

}  // namespace dialogue

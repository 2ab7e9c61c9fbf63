#pragma once
// Test helpers for the result file: a sink that records what reaches it, a
// temporary folder for real files, and a file's bytes read back.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "documents/byte_sink.h"
#include "support/temp_dir.h"

namespace output_support {

using testing_support::TempDir;

// Records every piece handed to it, as the file would receive it.
struct SinkLog {
    std::vector<std::string> pieces;
    bool closed = false;
    std::string all() const {
        std::string bytes;
        for (const auto& p : pieces) bytes += p;
        return bytes;
    }
};

class RecordingSink final : public documents::ByteSink {
public:
    // `immediate`: a terminal; `device`: a device that is no terminal.
    RecordingSink(SinkLog& log, bool immediate, bool device = false)
        : log_(log), immediate_(immediate), device_(device) {}
    void put(const char* data, std::size_t size) override { log_.pieces.emplace_back(data, size); }
    bool immediate() const override { return immediate_; }
    bool device() const override { return device_; }
    void close() override { log_.closed = true; }

private:
    SinkLog& log_;
    bool immediate_;
    bool device_;
};

inline std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace output_support

#pragma once
// TextOutput: the result file as text lines, each ended by CR LF.
//
// Bytes go out in blocks of 128; close writes out the rest. On a character
// device what each write produced goes out at once. The destructor never
// writes: a run that stops early leaves only what was already written out.

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "kml/byte_sink.h"
#include "os/waiting.h"

namespace kml {

class TextOutput {
public:
    TextOutput();
    ~TextOutput();
    TextOutput(const TextOutput&) = delete;
    TextOutput& operator=(const TextOutput&) = delete;

    // Creates the named file, or empties it; an empty name means standard
    // output. Failures stop with the mapped system error number. With
    // `waiting`, a FIFO that no process reads yet is opened as soon as one
    // does, and a pipe, FIFO or socket is written without ever blocking,
    // `waiting` taking care of the time between and of stops.
    void create(const std::string& name, os::Waiting* waiting = nullptr);
    // Takes over a file already created and open for writing under `name`
    // (a document written under a temporary name); close() closes it.
    void createOnFile(int fd, const std::string& name);
    void createOn(std::unique_ptr<ByteSink> sink);

    // The usual case stays inline: a few bytes that leave the block short of
    // full, on a destination that is not written at once.
    void write(std::string_view text) {
        if (text.size() < kBlock - filled_ && !immediate_) {
            std::memcpy(block_ + filled_, text.data(), text.size());
            filled_ += text.size();
            return;
        }
        writeAcross(text);
    }
    void write(const char* begin, const char* end) { write(std::string_view(begin, std::size_t(end - begin))); }
    void lineEnd() { write("\r\n"); }
    void close();

    static constexpr std::size_t kBlock = 128;

private:
    void writeAcross(std::string_view text);  // fills and sends blocks as it goes
    void writeOut();

    std::unique_ptr<ByteSink> sink_;
    char block_[kBlock];
    std::size_t filled_ = 0;
    bool immediate_ = false;  // the sink's immediate(), asked once
};

}  // namespace kml

#include "console/console.h"

#include <utility>

#include "console/utf8.h"

namespace console {

namespace {

// UTF-8 text goes to the screen this many bytes at a time, decoded into a
// buffer on the stack: a count's digits and most texts in one go.
constexpr std::size_t kChunk = 64;

struct DecodedChunk {
    std::size_t characters;  // put in the buffer
    std::size_t bytes;       // taken from the text
};

// Decodes the first kChunk bytes of `text` (not empty) into `wide`, which
// holds kChunk characters. ASCII bytes, the usual case (the count's digits),
// are their own characters and skip the decoder.
DecodedChunk decodeChunk(std::string_view text, char32_t* wide) {
    const std::string_view chunk = text.substr(0, kChunk);
    unsigned char all = 0;
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        const auto byte = static_cast<unsigned char>(chunk[i]);
        all |= byte;
        wide[i] = byte;
    }
    if (all < 0x80) return {chunk.size(), chunk.size()};

    // Each step takes at least a byte, so the characters fit; the last may
    // end past the chunk.
    DecodedChunk decoded{0, 0};
    while (decoded.bytes < chunk.size()) {
        const Utf8Step step = decodeUtf8Step(text.substr(decoded.bytes));
        if (step.length == 0) {  // cut short at the end of the text
            wide[decoded.characters++] = kReplacement;
            decoded.bytes = text.size();
            break;
        }
        wide[decoded.characters++] = step.character;
        decoded.bytes += step.length;
    }
    return decoded;
}

constexpr char32_t kBreakKey = 3;   // Ctrl+C
constexpr char32_t kBackspace = 8;
constexpr char32_t kLineFeed = 10;
constexpr char32_t kEnter = 13;
constexpr char32_t kCtrlZ = 26;

}  // namespace

const char* ConsoleStop::what() const noexcept {
    return reason == Reason::Break ? "the run was broken off" : "the console window was closed";
}

Clock& steadyClock() {
    struct Steady final : Clock {
        TimePoint now() override { return std::chrono::steady_clock::now(); }
    };
    static Steady clock;
    return clock;
}

Console::Console(ConsoleDevice& device, std::u32string title, Clock& clock)
    : device_(device), title_(std::move(title)), clock_(clock) {}

void Console::clearScreen() {
    if (!open_) {
        device_.open(title_);
        open_ = true;
    }
    placeFollowed();
    screen_.clear();
    afterWrite();
}

void Console::write(std::u32string_view text) {
    placeFollowed();
    screen_.write(text);
    afterWrite();
}

void Console::write(std::string_view asciiOrUtf8) {
    placeFollowed();
    while (!asciiOrUtf8.empty()) {
        char32_t wide[kChunk];
        const DecodedChunk chunk = decodeChunk(asciiOrUtf8, wide);
        screen_.write(std::u32string_view(wide, chunk.characters));
        asciiOrUtf8.remove_prefix(chunk.bytes);
    }
    afterWrite();
}

void Console::lineBreak() { write(std::u32string_view(U"\r\n")); }

void Console::follow(LiveText& text, int column, int row) {
    placeFollowed();
    followed_ = &text;
    followedColumn_ = column;
    followedRow_ = row;
    textChanged();
}

void Console::writeFollowed() const {
    followedChanged_ = false;
    if (followed_ == nullptr) return;
    screen_.moveCursor(followedColumn_, followedRow_);
    screen_.write(followed_->text());
}

Console::ListLine Console::readLineEndedBy(LineEnd ends) {
    lastLineCut_ = false;
    std::u32string line;
    // The echo goes to the screen model only: the device is drawn before each
    // wait, and input is taken one key at a time, not into the type-ahead.
    for (;;) {
        const char32_t c = waitCharacter();
        if (c == kEnter || c == kLineFeed || (ends == LineEnd::EnterOrCtrlZ && c == kCtrlZ)) {
            screen_.write(U'\r');
            return {line, c == kCtrlZ};
        }
        if (c == kBackspace) {
            if (!line.empty()) {
                line.pop_back();
                screen_.write(U'\b');
            }
        } else if (c >= 32) {
            if (line.size() < kLineLimit) {
                line.push_back(c);
                screen_.write(c);
            } else {
                screen_.write(U'\a');
                lastLineCut_ = true;
            }
        }
    }
}

char32_t Console::readKey() { return waitCharacter(); }

void Console::showReport(std::u32string_view text) {
    draw();
    device_.showReport(text);
}

void Console::holdInactive() {
    // Only keys pressed after the break close the window: neither the
    // type-ahead buffer nor the keys dropped at the break are looked at.
    device_.setTitle(U"(Inactive " + title_ + U")");
    draw();
    for (;;) {
        const InputEvent event = device_.next(ConsoleDevice::Wait::Block);
        switch (event.kind) {
        case InputEvent::Kind::Closed:
            return;
        case InputEvent::Kind::Character:
            if (event.character != kBreakKey) return;
            break;
        case InputEvent::Kind::Break:
            break;
        case InputEvent::Kind::None:
            draw();
            break;
        }
    }
}

void Console::close() {
    if (!open_) return;
    device_.close();
    open_ = false;
}

void Console::lookAtClock() {
    writesSinceClock_ = 0;
    if (clock_.now() - lastRefresh_ < kRefreshInterval) return;
    refresh();
}

void Console::tend() {
    if (refreshDue()) draw();
    takePending();
}

bool Console::refreshDue() const { return clock_.now() - lastRefresh_ >= kRefreshInterval; }

void Console::refresh() {
    draw();
    takePending();
}

void Console::draw() {
    placeFollowed();
    if (open_) device_.draw(screen_, screen_.takeBells());
    lastRefresh_ = clock_.now();
    writesSinceClock_ = 0;
}

void Console::breakFromOutside() {
    device_.dropWaitingKeys();
    throw ConsoleStop(ConsoleStop::Reason::Break);
}

void Console::takePending() {
    for (;;) {
        const InputEvent event = device_.next(ConsoleDevice::Wait::Poll);
        switch (event.kind) {
        case InputEvent::Kind::None:
            return;
        case InputEvent::Kind::Break:
            breakFromOutside();
        case InputEvent::Kind::Closed:
            throw ConsoleStop(ConsoleStop::Reason::Closed);
        case InputEvent::Kind::Character:
            if (event.character == kBreakKey) throw ConsoleStop(ConsoleStop::Reason::Break);
            if (typeAhead_.size() < kTypeAhead) typeAhead_.push_back(event.character);
            break;
        }
    }
}

char32_t Console::waitCharacter() {
    // Keys that are already there are taken without a draw between them, so
    // a paste is echoed at once; the screen is drawn before the console
    // blocks, and otherwise as often as during writes. The echo that
    // follows goes where a followed text, written first, left the cursor.
    placeFollowed();
    if (clock_.now() - lastRefresh_ >= kRefreshInterval) draw();
    if (!typeAhead_.empty()) {
        const char32_t c = typeAhead_.front();
        typeAhead_.pop_front();
        return c;
    }
    InputEvent event = device_.next(ConsoleDevice::Wait::Poll);
    for (;;) {
        switch (event.kind) {
        case InputEvent::Kind::Break:
            breakFromOutside();
        case InputEvent::Kind::Closed:
            throw ConsoleStop(ConsoleStop::Reason::Closed);
        case InputEvent::Kind::Character:
            if (event.character == kBreakKey) throw ConsoleStop(ConsoleStop::Reason::Break);
            return event.character;
        case InputEvent::Kind::None:
            draw();
            event = device_.next(ConsoleDevice::Wait::Block);
            break;
        }
    }
}

}  // namespace console

#pragma once
// The running count of a conversion on the console.

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "numbers/number_text.h"
#include "numbers/source_record.h"
#include "run/convert_list.h"
#include "dialogue/dialogue_text.h"

namespace dialogue {

// The running count: the label and the number at their place. A record only
// stores its number; the console asks for the text when the screen is drawn,
// written or looked at, so every refresh and every wait shows the count
// current, exactly as if label and number were written after every record.
class CountOnConsole final : public run::ConversionObserver, private console::LiveText {
public:
    CountOnConsole(console::Console& console, std::u32string_view label) : console_(console), label_(label) {
        // Room for the label and the longest number, so that making the
        // text never allocates.
        text_.reserve(label_.size() + numbers::kNumberTextCapacity);
    }
    // The console must not ask a count that is gone; the last count stays
    // on the screen.
    ~CountOnConsole() override { console_.stopFollowing(); }
    CountOnConsole(const CountOnConsole&) = delete;
    CountOnConsole& operator=(const CountOnConsole&) = delete;

    void started(source::SourceReader&) override {
        count_ = 0;
        console_.follow(*this, kCountColumn, kCountRow);
    }
    void converted(std::int32_t count, const numbers::SourceRecord&, std::uint64_t) override {
        count_ = count;
        console_.textChanged();
    }

private:
    std::u32string_view text() override {
        char digits[numbers::kNumberTextCapacity];
        const char* end = numbers::formatInteger(digits, count_);
        text_.assign(label_);
        for (const char* digit = digits; digit != end; ++digit) text_.push_back(char32_t(static_cast<unsigned char>(*digit)));
        return text_;
    }

    console::Console& console_;
    std::u32string_view label_;
    std::int32_t count_ = 0;
    std::u32string text_;  // the last text asked for
};

}  // namespace dialogue

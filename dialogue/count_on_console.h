#pragma once
// The running count of a conversion on the console.

#include <climits>
#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "numbers/number_text.h"
#include "numbers/source_record.h"
#include "run/convert_list.h"
#include "dialogue/dialogue_text.h"

namespace dialogue {

// The running count: label and number at their place, overwriting the last.
// Written once per record, so the usual step is made short: when no cell of
// the screen has changed since the count was last shown (the screen's
// version says so) and the count has gone up by one, only the digits that
// differ are written, at their columns. The screen is then exactly as after
// writing the label and the whole number: the same cells, the cursor after
// the last digit.
class CountOnConsole final : public run::ConversionObserver {
public:
    CountOnConsole(console::Console& console, std::u32string_view label) : console_(console), label_(label) {}
    void started() override {
        showWhole(0);
        versionShown_ = console_.screen().version();
    }
    void converted(std::int32_t count, const numbers::SourceRecord&) override {
        // A count that wraps past the largest 32-bit value is shown whole.
        if (console_.screen().version() == versionShown_ && std::uint32_t(count) == next_) {
            char32_t& last = digits_[length_ - 1];
            if (last != U'9') {
                // The last digit alone, nine times in ten.
                ++last;
                console_.moveCursor(lastColumn_, dialogue::kCountRow);
                console_.writeCharacter(last);
            } else {
                stepDigits();
            }
            next_ = next_ == std::uint32_t(INT32_MAX) ? 0 : next_ + 1;
        } else {
            showWhole(count);
        }
        versionShown_ = console_.screen().version();
    }

private:
    // Adds one to the digits shown, carrying, and writes those that changed;
    // a number that grows a digit (999 to 1000) is shown whole. Both kept
    // out of line, so that the step of the last digit alone stays short.
    [[gnu::noinline]] void stepDigits() {
        int i = length_ - 1;
        while (i >= 0 && digits_[i] == U'9') --i;
        if (i < 0) {
            showWhole(std::int32_t(next_));
            return;
        }
        ++digits_[i];
        for (int j = i + 1; j < length_; ++j) digits_[j] = U'0';
        console_.moveCursor(lastColumn_ - (length_ - 1 - i), dialogue::kCountRow);
        console_.write(std::u32string_view(digits_ + i, std::size_t(length_ - i)));
    }

    [[gnu::noinline]] void showWhole(std::int32_t count) {
        char text[numbers::kNumberTextCapacity];
        const char* end = numbers::formatInteger(text, count);
        length_ = int(end - text);
        for (int i = 0; i < length_; ++i) digits_[i] = char32_t(static_cast<unsigned char>(text[i]));
        // Only a count that is not negative steps: the step after the
        // largest one wraps, and is shown whole.
        next_ = count >= 0 && count < INT32_MAX ? std::uint32_t(count) + 1 : 0;
        lastColumn_ = dialogue::kCountColumn + int(label_.size()) + length_ - 1;
        console_.moveCursor(dialogue::kCountColumn, dialogue::kCountRow);
        console_.write(label_);
        console_.write(std::u32string_view(digits_, std::size_t(length_)));
    }

    console::Console& console_;
    std::u32string_view label_;
    char32_t digits_[12] = {};  // the number shown: a sign and up to ten digits
    int length_ = 0;
    int lastColumn_ = 0;       // the column of the last digit
    std::uint32_t next_ = 0;   // the count that steps from the one shown; 0 for none
    unsigned long long versionShown_ = 0;
};

}  // namespace dialogue

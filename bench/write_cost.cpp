// The console's cost per counted record, for measuring under callgrind: the
// conversion tells the console once per record that the count changed,
// millions of times in a run, and the console asks for the count's text only
// when it draws.
//
//   valgrind --tool=callgrind --callgrind-out-file=/tmp/cost.out
//            bench_write_cost 1000000
//   callgrind_annotate --inclusive=yes /tmp/cost.out | grep console::
//
// The device draws nothing, so only the console's own work is counted. The
// last line printed is the count row, which shows the count was followed.

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/utf8.h"

namespace {

class SilentDevice : public console::ConsoleDevice {
public:
    void open(std::u32string_view) override {}
    void draw(console::Screen& screen, int) override { screen.takeChangedRows(); }
    console::InputEvent next(Wait) override { return {}; }
    void dropWaitingKeys() override {}
    void setTitle(std::u32string_view) override {}
    void showReport(std::u32string_view) override {}
    void close() override {}
};

// The label and the number, made when the console asks.
class Count final : public console::LiveText {
public:
    std::u32string_view text() override {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        text_.assign(U"Брой върхове: ");
        for (const char* digit = digits; digit != end; ++digit) text_.push_back(char32_t(*digit));
        return text_;
    }
    long value = 0;

private:
    std::u32string text_;
};

}  // namespace

int main(int argc, char** argv) {
    const long records = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1'000'000;
    SilentDevice device;
    console::Console con(device, U"write cost");
    con.clearScreen();
    Count count;
    con.follow(count, 17, 14);
    for (long record = 1; record <= records; ++record) {
        count.value = record;
        con.textChanged();
    }
    std::printf("%s\n", console::encodeUtf8(con.screen().rowText(14)).c_str());
    return 0;
}

// The console's cost per counted record, for measuring under callgrind: the
// conversion moves the cursor to the count and writes the label and the
// digits once per record, millions of times in a run.
//
//   valgrind --tool=callgrind --callgrind-out-file=/tmp/cost.out
//            bench_write_cost 1000000
//   callgrind_annotate --inclusive=yes /tmp/cost.out | grep console::
//
// The device draws nothing, so only the console's own work is counted. The
// last line printed is the count row, which shows the writes were done.

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "console/console.h"
#include "console/utf8.h"

namespace {

class SilentDevice : public console::ConsoleDevice {
public:
    void open(std::u32string_view) override {}
    void draw(console::Screen& screen, int) override { screen.takeChangedRows(); }
    console::InputEvent next(Wait) override { return {}; }
    void setTitle(std::u32string_view) override {}
    void showReport(std::u32string_view) override {}
    void close() override {}
};

}  // namespace

int main(int argc, char** argv) {
    const long records = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1'000'000;
    constexpr std::u32string_view kLabel = U"Брой върхове: ";

    SilentDevice device;
    console::Console con(device, U"write cost");
    con.clearScreen();
    for (long record = 1; record <= records; ++record) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, record).ptr;
        con.moveCursor(17, 14);
        con.write(kLabel);
        con.write(std::string_view(digits, std::size_t(end - digits)));
    }
    std::printf("%s\n", console::encodeUtf8(con.screen().rowText(14)).c_str());
    return 0;
}

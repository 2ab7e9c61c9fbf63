#pragma once
// What a careful reader of a list would point out without refusing it: a
// latitude beyond -90..90 or a longitude beyond -180..180 (most often the
// columns swapped), and a line string of fewer than two points. Each names
// its place; at most kShownPerList per list, then how many more there were.
// They change neither the document nor the exit status.

#include <cstdint>
#include <string>
#include <string_view>

#include "command_line/progress_line.h"
#include "numbers/source_record.h"

namespace command_line {

class ListWarnings {
public:
    // Nothing is said when `shown` is false (-q). The progress line is
    // cleared before each warning, which it would otherwise run into.
    ListWarnings(bool shown, std::string_view program, std::string_view listName, ProgressLine& progress);

    // After each record, with the line it began on. The comparisons are the
    // whole cost for a record in range.
    void recordRead(const numbers::SourceRecord& record, std::uint64_t line) {
        if (!shown_) return;
        if (!latitudeInside(record.lat) || !longitudeInside(record.lon)) outOfRange(record, line);
    }

    // The ranges, their bounds included: -180 and 180 are one meridian.
    static bool latitudeInside(numbers::SixByteReal lat) {
        const long double value = lat.toLongDouble();
        return value >= -90 && value <= 90;
    }
    static bool longitudeInside(numbers::SixByteReal lon) {
        const long double value = lon.toLongDouble();
        return value >= -180 && value <= 180;
    }

    // At the end of the list: the count of warnings not shown, and, for a
    // program whose document needs two points, a list of fewer.
    void listEnded(std::uint64_t records, bool needsTwoPoints);

    static constexpr int kShownPerList = 10;

private:
    void outOfRange(const numbers::SourceRecord& record, std::uint64_t line);
    // One warning: "place: program: text", or "program: text" without a place.
    void say(const std::string& place, const std::string& text);

    bool shown_;
    std::string program_;
    std::string listName_;
    ProgressLine& progress_;
    std::uint64_t given_ = 0;
};

}  // namespace command_line

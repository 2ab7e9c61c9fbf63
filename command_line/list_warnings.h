#pragma once
// What a careful reader of a list would point out without refusing it: a
// latitude beyond -90..90 or a longitude beyond -180..180 (most often the
// columns swapped), a point outside its system's area of use, a list whose
// first lines hold the numbers of another form, and a line string of fewer
// than two points. Each names its place; at most kShownPerList per list,
// then how many more there were. They change neither the document nor the
// exit status.

#include <cstdint>
#include <string>
#include <string_view>

#include "command_line/progress_line.h"
#include "crs/reference_system.h"
#include "numbers/source_record.h"
#include "source/angle_form.h"
#include "source/source_reader.h"

namespace command_line {

class ListWarnings {
public:
    // Nothing is said when `shown` is false (-q). The progress line is
    // cleared before each warning, which it would otherwise run into.
    ListWarnings(bool shown, std::string_view program, std::string_view listName, ProgressLine& progress);

    // The points are transformed from `system`, whose area of use the
    // warnings name.
    void transformedFrom(const crs::ReferenceSystem& system) {
        area_ = &system.areaOfUse();
        systemName_ = system.name();
    }

    // Before the first record: the numbers on each of the first lines
    // against those the form (and the heights) read. When they all hold
    // the same other count, and it is what another form writes, that is
    // said once.
    // `otherForms`: whether forms 2 and 3 may be advised (the list's
    // values are angles).
    void firstLines(const source::SourceReader::FirstLines& lines, source::AngleForm form, bool heights,
                    bool otherForms = true);

    // After each record, with the line it began on. The comparisons are the
    // whole cost for a record in range.
    void recordRead(const numbers::SourceRecord& record, std::uint64_t line) {
        if (!shown_) return;
        if (!record.lat.withinMagnitude(90) || !record.lon.withinMagnitude(180)) outOfRange(record, line);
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

    // A point transformed from the system, outside its area of use.
    void outsideArea(const numbers::SourceRecord& record, std::uint64_t line);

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
    const crs::AreaOfUse* area_ = nullptr;
    std::string systemName_;
};

}  // namespace command_line

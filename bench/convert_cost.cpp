// The conversion's cost per record without the console, for measuring under
// callgrind: a list converted into the placemark or line-string document,
// written to a file, with an observer that only counts.
//
//   valgrind --tool=callgrind --callgrind-out-file=/tmp/convert.out
//            bench_convert_cost LIST FORM (dotsmith|tracesmith) RESULT
//   callgrind_annotate /tmp/convert.out
//
// Prints the number of records converted.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "errors/run_error.h"
#include "documents/document_writer.h"
#include "documents/text_output.h"
#include "run/convert_list.h"
#include "source/source_reader.h"

namespace {

class Counting final : public run::ConversionObserver {
public:
    void started(source::SourceReader&) override {}
    void converted(std::int32_t count, const numbers::SourceRecord&, std::uint64_t) override { last = count; }
    std::int32_t last = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s LIST FORM (dotsmith|tracesmith) RESULT\n", argv[0]);
        return 2;
    }
    const int key = std::atoi(argv[2]);
    const source::AngleForm form = key == 1   ? source::AngleForm::DecimalDegrees
                                   : key == 2 ? source::AngleForm::DegreesDecimalMinutes
                                              : source::AngleForm::DegreesMinutesSeconds;
    const documents::PlacemarkDocument points;
    const documents::LineStringDocument line;
    const documents::DocumentWriter& document =
        std::strcmp(argv[3], "tracesmith") == 0 ? static_cast<const documents::DocumentWriter&>(line) : points;
    try {
        source::SourceReader list;
        list.open(argv[1]);
        documents::TextOutput result;
        result.create(argv[4]);
        Counting counting;
        run::convertList(list, form, result, document, counting);
        list.close();
        result.close();
        std::printf("%d\n", counting.last);
    } catch (const errors::RunError& error) {
        std::fprintf(stderr, "run error %d\n", error.code);
        return 1;
    }
    return 0;
}

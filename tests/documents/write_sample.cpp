// Writes a small document of every kind to standard output, for the tests
// that validate documents against their schemas and read them back: the
// documents with heights, which no option of the programs asks for yet.
//
//     write_sample points|line kml|geojson|gpx [--heights] [--styled]

#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "documents/document_writer.h"
#include "documents/text_output.h"
#include "numbers/six_byte_real.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: write_sample points|line kml|geojson|gpx [--heights] [--styled]\n");
        return 64;
    }
    const auto shape = std::string_view(argv[1]) == "line" ? documents::DocumentShape::Line
                                                             : documents::DocumentShape::Points;
    const std::string_view formatName = argv[2];
    const auto format = formatName == "geojson" ? documents::DocumentFormat::GeoJson
                        : formatName == "gpx"   ? documents::DocumentFormat::Gpx
                                                : documents::DocumentFormat::Kml;
    documents::DocumentSettings settings;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--heights") == 0) settings.heights = true;
        if (std::strcmp(argv[i], "--styled") == 0) {
            settings.name = "<&>\" Път";
            settings.colour = documents::Colour{0x11, 0x22, 0x33, 0x80, true};
            settings.width = 3;
        }
    }
    const auto real = [](long double value) { return numbers::toSixByteReal(value, errors::FailSite::SourceStore); };
    // id, latitude, longitude, height: each hemisphere, heights with signs
    // and below a millimetre.
    const numbers::SourceRecord records[] = {
        {7, real(42.698533L), real(23.320139L), real(550.25L)},
        {-5, real(-33.8675L), real(151.2070L), real(-12.0625L)},
        {31, real(0.5L), real(-0.25L), real(0.0009765625L)},
    };
    const auto document = documents::makeDocumentWriter(shape, format, settings);
    try {
        documents::TextOutput out;
        out.create("");
        document->writeHeader(out);
        for (const auto& record : records) document->writeRecord(out, record);
        document->writeFooter(out);
        out.close();
    } catch (const errors::RunError& error) {
        std::fprintf(stderr, "write_sample: error %d\n", error.code);
        return 1;
    }
    return 0;
}

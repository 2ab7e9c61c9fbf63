/*
 * Holds one constant table with a row per document format and answers lookups into it by enum
 * value, by a user's word or by a document's file name. Lookups scan the rows in order and return
 * references or pointers into the table, which stay valid for the whole run.
 */
#include "documents/formats.h"

#include <cctype>

#include "documents/kmz_packing.h"

namespace documents {
namespace {

// A constructor has no address, so each instantiation gives the table a plain function to point
// at.
template <class Writer>
std::unique_ptr<DocumentWriter> make(const DocumentSettings& settings) {
    return std::make_unique<Writer>(settings);
}

// The KML row must stay first, since front() is the fallback below.
constexpr std::array<FormatFacts, 4> kFormats = {{
    {DocumentFormat::Kml, "kml", "KML", {".kml", ""}, make<PlacemarkDocument>, make<LineStringDocument>, nullptr,
     nullptr, true, true},
    {DocumentFormat::Kmz, "kmz", "KMZ", {".kmz", ""}, make<PlacemarkDocument>, make<LineStringDocument>, packAsKmz,
     kmzPackingMissing, true, true},
    {DocumentFormat::GeoJson, "geojson", "GeoJSON", {".geojson", ".json"}, make<GeoJsonPointsDocument>,
     make<GeoJsonLineDocument>, nullptr, nullptr, true, true},
    {DocumentFormat::Gpx, "gpx", "GPX", {".gpx", ""}, make<GpxPointsDocument>, make<GpxTrackDocument>, nullptr,
     nullptr, false, false},
}};

bool sameFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The cast matters because tolower is undefined for negative char values.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

std::span<const FormatFacts> formats() { return kFormats; }

const FormatFacts& factsOf(DocumentFormat format) {
    for (const FormatFacts& facts : kFormats)
        if (facts.format == format) return facts;
    return kFormats.front();
}

const FormatFacts* formatNamed(std::string_view written) {
    for (const FormatFacts& facts : kFormats) {
        if (sameFolded(written, facts.name)) return &facts;
        // substr(1) would throw on the "" filler, hence the empty test first.
        for (const std::string_view extension : facts.extensions)
            if (!extension.empty() && sameFolded(written, extension.substr(1))) return &facts;
    }
    return nullptr;
}

// "" would match every name, so it is skipped. The strict size test keeps the subtraction from
// wrapping: "a.JSON" compares its last five characters with ".json".
const FormatFacts& formatOfName(std::string_view documentName) {
    for (const FormatFacts& facts : kFormats)
        for (const std::string_view extension : facts.extensions)
            if (!extension.empty() && documentName.size() > extension.size() &&
                sameFolded(documentName.substr(documentName.size() - extension.size()), extension))
                return facts;
    return kFormats.front();
}

std::string_view lackingFor(const FormatFacts& facts) { return facts.lacking ? facts.lacking() : ""; }

}  // namespace documents

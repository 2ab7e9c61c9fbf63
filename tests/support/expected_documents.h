#pragma once
// The two documents as the programs must write them, built line by line from
// their rules and not from the programs' code: every line ends in CR LF, the
// longitude comes first, and a document cut short by an error or a stop has
// no tail.

#include <initializer_list>
#include <string>
#include <vector>

namespace testing_support {

// One record as its texts must print: the name (dotsmith's placemark name,
// the id in decimal), the longitude and the latitude with six decimals.
struct PointTexts {
    std::string name, lon, lat;
};

namespace detail {
inline std::string lines(std::initializer_list<const char*> texts) {
    std::string bytes;
    for (const char* text : texts) bytes += std::string(text) + "\r\n";
    return bytes;
}
}  // namespace detail

// dotsmith's document, in the namespace of KML 2.1.
inline std::string placemarkDocument(const std::vector<PointTexts>& points, bool tail = true) {
    std::string bytes = detail::lines({"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                                       "<kml xmlns=\"http://earth.google.com/kml/2.1\">", "<Document>", ""});
    for (const PointTexts& p : points) {
        bytes += "<Placemark>\r\n<name>" + p.name + "</name>\r\n<Point>\r\n<coordinates>" + p.lon + "," +
                 p.lat + ",0\r\n";
        bytes += detail::lines({"</coordinates>", "</Point>", "</Placemark>", ""});
    }
    if (tail) bytes += detail::lines({"</Document></kml>"});
    return bytes;
}

// tracesmith's document, in the namespace of KML 2.2; the names are unused,
// since the vertices have none.
inline std::string lineStringDocument(const std::vector<PointTexts>& points, bool tail = true) {
    std::string bytes = detail::lines({"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                                       "<kml xmlns=\"http://www.opengis.net/kml/2.2\">", "<Document>",
                                       "<Placemark>", "<LineString>", "<coordinates>", ""});
    for (const PointTexts& p : points) bytes += p.lon + "," + p.lat + "\r\n";
    if (tail) bytes += detail::lines({"</coordinates>", "</LineString>", "</Placemark>", "</Document>", "</kml>"});
    return bytes;
}

}  // namespace testing_support

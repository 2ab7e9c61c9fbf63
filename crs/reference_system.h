#pragma once
// The coordinate reference system a list's points are written in, and the
// way from it to WGS 84 latitude and longitude, the documents' own system.
//
// Two implementations sit behind this interface, and the build links one:
// proj_reference_system.cpp, through the system's PROJ library, and
// no_reference_system.cpp, for a build without PROJ, where every system
// named is refused with the reason. The default list (WGS 84 degrees,
// latitude first) needs neither: it is read as it is written.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace crs {

// Where a system is meant to be used, in WGS 84 degrees; a box whose west
// edge lies east of its east edge crosses the 180th meridian.
struct AreaOfUse {
    bool known = false;
    double west = 0, south = 0, east = 0, north = 0;
    std::string name;  // "Bulgaria - onshore."

    bool contains(double lat, double lon) const {
        if (!known) return true;
        if (lat < south || lat > north) return false;
        return west <= east ? lon >= west && lon <= east : lon >= west || lon <= east;
    }
};

// What a system's two values are.
enum class SystemKind {
    Geographic,  // two angles in degrees: the list's forms 1, 2 and 3 apply
    Other,       // metres (a projected grid) or any other unit: form 1 only
};

class ReferenceSystem {
public:
    virtual ~ReferenceSystem() = default;

    // The system as the user named it, for messages.
    virtual const std::string& definition() const = 0;
    virtual SystemKind kind() const = 0;
    virtual const AreaOfUse& areaOfUse() const = 0;

    // Transforms `count` points in place: `first` and `second` hold each
    // point's two values in the system's own axis order (as the system
    // defines it: northing before easting for EPSG:7801, easting first for
    // UTM, latitude first for a geographic system); on return `first`
    // holds the WGS 84 latitude and `second` the longitude, in degrees. A
    // point that cannot be transformed comes back infinite in both.
    virtual void toWgs84(double* first, double* second, std::size_t count) = 0;

    // Why one point cannot be transformed, in the library's words: asked
    // again for that one point alone, after toWgs84 gave it back infinite.
    virtual std::string whyNotTransformed(double first, double second) = 0;

    // Whether the system is WGS 84 latitude and longitude in degrees in that
    // order: the points are then the coordinates already, and the run reads
    // them as the default list, without the library.
    virtual bool isDocumentSystem() const = 0;
    // Whether the system's first value is the latitude or the northing (a
    // delimited list's named columns are put in the system's order).
    virtual bool firstAxisIsNorth() const = 0;
};

// Why a system named cannot be used.
struct Refusal {
    bool noLibrary = false;  // this build has no coordinate systems at all
    std::string reason;      // else the library's reason, in its words
};

// The system named by `definition` (an authority code such as EPSG:7801, a
// PROJ string, WKT), or null with `refusal` saying why it cannot be used.
std::unique_ptr<ReferenceSystem> openReferenceSystem(std::string_view definition, Refusal& refusal);

}  // namespace crs

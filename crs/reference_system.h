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

    // The bounds belong to the area, and -180 and 180 are one meridian, as
    // in the ranges -90..90 and -180..180 that every point is held to: a
    // longitude of -180 lies in an area that ends at 180 degrees east.
    bool contains(double lat, double lon) const { return !known || (holdsLatitude(lat) && holdsLongitude(lon)); }
    bool holdsLatitude(double lat) const { return lat >= south && lat <= north; }
    bool holdsLongitude(double lon) const {
        if (lon == -180 || lon == 180) return holdsMeridian(-180) || holdsMeridian(180);
        return holdsMeridian(lon);
    }

private:
    bool holdsMeridian(double lon) const {
        return west <= east ? lon >= west && lon <= east : lon >= west || lon <= east;
    }
};

// What a system's two values are.
enum class SystemKind {
    Geographic,  // two angles in degrees: the list's forms 1, 2 and 3 apply
    Other,       // metres (a projected grid) or any other unit (grads): form 1 only
};

// The way from a system to WGS 84, for one thread at a time: each holds its
// own context of the library, so that several can transform at once.
class Transformation {
public:
    virtual ~Transformation() = default;

    // Transforms `count` points in place: `first` and `second` hold each
    // point's two values in the system's own axis order (as the system
    // defines it: northing before easting for EPSG:7801, easting first for
    // UTM, latitude first for a geographic system); on return `first`
    // holds the WGS 84 latitude and `second` the longitude, in degrees. A
    // point that cannot be transformed comes back infinite in both. The
    // same point gives the same result whichever transformation of the
    // system transforms it.
    virtual void toWgs84(double* first, double* second, std::size_t count) = 0;

    // Why one point cannot be transformed, in the library's words: asked
    // again for that one point alone, after toWgs84 gave it back infinite.
    virtual std::string whyNotTransformed(double first, double second) = 0;
};

class ReferenceSystem {
public:
    virtual ~ReferenceSystem() = default;

    // The system as the user named it.
    virtual const std::string& definition() const = 0;
    // The system as messages name it, on one line: the definition as typed
    // when it is a short line (EPSG:7801, a PROJ string), else the system's
    // own name (a WKT's "WGS 84 / UTM zone 35N"), else its code.
    virtual const std::string& name() const = 0;
    virtual SystemKind kind() const = 0;
    virtual const AreaOfUse& areaOfUse() const = 0;

    // The system's own transformation, for the thread that opened it.
    virtual Transformation& transformation() = 0;
    // Another, for another thread; made on the thread that opened the
    // system, used on one other at a time.
    virtual std::unique_ptr<Transformation> newTransformation() = 0;
    // Another, as the library made it: where the transformation is run by a
    // shorter way that gives the same results, this one is not, so that
    // tests can hold the two equal.
    virtual std::unique_ptr<Transformation> newTransformationAsMade() = 0;

    void toWgs84(double* first, double* second, std::size_t count) {
        transformation().toWgs84(first, second, count);
    }
    std::string whyNotTransformed(double first, double second) {
        return transformation().whyNotTransformed(first, second);
    }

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

// The systems through PROJ: what each is, its area of use, the refusals with
// PROJ's reasons, and points transformed in one call with the failures
// marked where they lie. The values themselves are held against cs2cs by
// tests/cli/test_crs.py.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>
#include <string>

#include <gtest/gtest.h>

#include "crs/reference_system.h"

namespace {

std::unique_ptr<crs::ReferenceSystem> opened(const char* definition) {
    crs::Refusal refusal;
    auto system = crs::openReferenceSystem(definition, refusal);
    EXPECT_NE(system, nullptr) << definition << ": " << refusal.reason;
    EXPECT_FALSE(refusal.noLibrary);
    return system;
}

TEST(ProjReferenceSystem, KnowsWhatEachSystemIs) {
    struct Case {
        const char* definition;
        crs::SystemKind kind;
        bool documentSystem;
    };
    const Case cases[] = {
        {"EPSG:7801", crs::SystemKind::Other, false},
        {"EPSG:32635", crs::SystemKind::Other, false},
        {"EPSG:3035", crs::SystemKind::Other, false},
        {"EPSG:4258", crs::SystemKind::Geographic, false},
        {"EPSG:4326", crs::SystemKind::Geographic, true},
        {"EPSG:4979", crs::SystemKind::Geographic, false},  // WGS 84 with heights: its own 3D system
        {"OGC:CRS84", crs::SystemKind::Geographic, false},  // longitude first: not the points as they are
        {"+proj=utm +zone=34 +ellps=GRS80 +towgs84=0,0,0", crs::SystemKind::Other, false},
        {"EPSG:9823", crs::SystemKind::Other, false},  // EPSG:7801 with EVRF2007 heights: its horizontal part
    };
    for (const Case& c : cases) {
        const auto system = opened(c.definition);
        if (!system) continue;
        EXPECT_EQ(system->kind(), c.kind) << c.definition;
        EXPECT_EQ(system->isDocumentSystem(), c.documentSystem) << c.definition;
        EXPECT_EQ(system->definition(), c.definition);
    }
}

TEST(ProjReferenceSystem, RefusesWhatIsNoSystemOfTwoValuesWithTheReason) {
    const std::pair<const char*, const char*> cases[] = {
        {"EPSG:99999", "crs not found"},
        {"no such thing", "unrecognized format / unknown name"},
        {"EPSG:4978", "neither a geographic nor a projected system"},  // geocentric X, Y, Z
        {"EPSG:5705", "neither a geographic nor a projected system"},  // heights only
        {"urn:ogc:def:datum:EPSG::6326", "not a coordinate reference system"},  // a datum
    };
    for (const auto& [definition, reason] : cases) {
        crs::Refusal refusal;
        EXPECT_EQ(crs::openReferenceSystem(definition, refusal), nullptr) << definition;
        EXPECT_FALSE(refusal.noLibrary);
        EXPECT_NE(refusal.reason.find(reason), std::string::npos) << definition << ": " << refusal.reason;
    }
}

TEST(ProjReferenceSystem, HoldsPointsToTheAreaOfUse) {
    const auto grid = opened("EPSG:7801");
    ASSERT_TRUE(grid);
    const crs::AreaOfUse& area = grid->areaOfUse();
    ASSERT_TRUE(area.known);
    EXPECT_EQ(area.name, "Bulgaria - onshore.");
    EXPECT_TRUE(area.contains(42.6977, 23.3219));   // Sofia
    EXPECT_FALSE(area.contains(48.8566, 2.3522));   // Paris
    EXPECT_FALSE(area.contains(40.0, 25.0));        // south of it
    // A box across the 180th meridian holds both of its sides.
    const crs::AreaOfUse pacific{true, 170, -50, -170, -30, "across"};
    EXPECT_TRUE(pacific.contains(-40, 175));
    EXPECT_TRUE(pacific.contains(-40, -175));
    EXPECT_FALSE(pacific.contains(-40, 0));
    // -180 and 180 are one meridian, whichever the box names.
    const crs::AreaOfUse east{true, 174, 0, 180, 84, "zone 60N"};
    EXPECT_TRUE(east.contains(10, -180));
    EXPECT_FALSE(east.contains(10, -179.999999999));
    const crs::AreaOfUse west{true, -180, 0, -174, 84, "zone 1N"};
    EXPECT_TRUE(west.contains(10, 180));
    EXPECT_FALSE(west.contains(10, 179.999999999));
    // A PROJ string has no area: no point lies outside it.
    const auto plain = opened("+proj=utm +zone=35 +datum=WGS84");
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->areaOfUse().contains(-80, -170));
}

TEST(ProjReferenceSystem, TransformsManyPointsInOneCallAndMarksThoseItCannot) {
    const auto laea = opened("EPSG:3035");
    ASSERT_TRUE(laea);
    // Northing, easting: Sofia roughly, a point beyond the projection's
    // disc, and Varna roughly.
    double first[] = {2272398, 1e7, 2405716};
    double second[] = {5407892, 1e8, 5764224};
    laea->toWgs84(first, second, 3);
    EXPECT_NEAR(first[0], 42.69, 0.05);
    EXPECT_NEAR(second[0], 23.3, 0.1);
    EXPECT_TRUE(std::isinf(first[1]) && std::isinf(second[1]));
    EXPECT_NEAR(first[2], 43.2, 0.1);
    EXPECT_NEAR(second[2], 27.9, 0.1);
    EXPECT_EQ(laea->whyNotTransformed(1e7, 1e8), "Point outside of projection domain");
}

TEST(ProjReferenceSystem, NamesEachSystemOnOneLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"EPSG:7801", "EPSG:7801"},
        {"+proj=utm +zone=35 +datum=WGS84", "+proj=utm +zone=35 +datum=WGS84"},
        // WKT over several lines: by its name.
        {"PROJCRS[\"WGS 84 / UTM zone 35N\",\n  BASEGEOGCRS[\"WGS 84\",DATUM[\"World Geodetic System 1984\","
         "ELLIPSOID[\"WGS 84\",6378137,298.257223563]]],\n  CONVERSION[\"UTM zone 35N\",METHOD[\"Transverse "
         "Mercator\"],PARAMETER[\"Longitude of natural origin\",27],PARAMETER[\"Scale factor at natural "
         "origin\",0.9996],PARAMETER[\"False easting\",500000]],\n  CS[Cartesian,2],AXIS[\"easting\",east,"
         "LENGTHUNIT[\"metre\",1]],AXIS[\"northing\",north,LENGTHUNIT[\"metre\",1]]]",
         "WGS 84 / UTM zone 35N"},
        // A long PROJ string has no name: cut, on one line.
        {"+proj=lcc +lat_1=42 +lat_2=43.3333333333333 +lat_0=42.6678756833333\n +lon_0=25.5 +x_0=500000 "
         "+y_0=4725824.3591 +ellps=GRS80 +units=m",
         "+proj=lcc +lat_1=42 +lat_2=43.3333333333333 +lat_0=42.667..."},
    };
    for (const auto& [definition, name] : cases) {
        const auto system = opened(definition);
        if (system) EXPECT_EQ(system->name(), name);
    }
}

TEST(ProjReferenceSystem, RefusesOperationsAndSaysWhatIsMissing) {
    const std::pair<const char*, const char*> cases[] = {
        {"+proj=noop", "+proj=noop is an operation on coordinates, not a coordinate system"},
        {"+proj=affine +xoff=1 +type=crs", "+proj=affine is an operation on coordinates, not a coordinate system"},
        {"+proj=axisswap +order=2,1", "+proj=axisswap is an operation on coordinates, not a coordinate system"},
        {"+proj=pipeline +step +proj=utm +zone=35", "a PROJ pipeline is an operation on coordinates"},
        {"+proj=longlat +ellps=GRS80 +nadgrids=nosuch.gsb", "needs the grid file nosuch.gsb, which is not installed"},
    };
    for (const auto& [definition, reason] : cases) {
        crs::Refusal refusal;
        EXPECT_EQ(crs::openReferenceSystem(definition, refusal), nullptr) << definition;
        EXPECT_NE(refusal.reason.find(reason), std::string::npos) << definition << ": " << refusal.reason;
    }
    // A grid the operation does without ("@") is no reason.
    EXPECT_TRUE(opened("+proj=longlat +ellps=clrk66 +nadgrids=@nosuch.gsb,@null"));
}

TEST(ProjReferenceSystem, AnotherTransformationGivesTheSameResults) {
    // EPSG:7801 by one operation, EPSG:3035 by several that PROJ picks
    // from point by point; EPSG:7801 and the UTM zone copied as the bare
    // projection's inverse alone, which must give PROJ's reasons too.
    for (const char* definition : {"EPSG:7801", "EPSG:3035", "EPSG:4258", "EPSG:32635"}) {
        const auto system = opened(definition);
        if (!system) continue;
        const auto other = system->newTransformation();
        double first[] = {4700000, 2272398, 42.5, 1e7};
        double second[] = {400000, 5407892, 23.25, 1e8};
        double otherFirst[4], otherSecond[4];
        std::copy(first, first + 4, otherFirst);
        std::copy(second, second + 4, otherSecond);
        system->toWgs84(first, second, 4);
        other->toWgs84(otherFirst, otherSecond, 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(first[i], otherFirst[i]) << definition << " point " << i;
            EXPECT_EQ(second[i], otherSecond[i]) << definition << " point " << i;
        }
        EXPECT_EQ(other->whyNotTransformed(4700000, 1e12), system->whyNotTransformed(4700000, 1e12));
        EXPECT_EQ(other->whyNotTransformed(1e20, 0), system->whyNotTransformed(1e20, 0)) << definition;
    }
    const auto utm = opened("EPSG:32635");
    if (utm) EXPECT_EQ(utm->newTransformation()->whyNotTransformed(1e20, 0), "Point outside of projection domain");
}

TEST(ProjReferenceSystem, TheShorterWayGivesTheSameDoublesAsTheTransformationAsMade) {
    // Points drawn over each system's values for the country and well past
    // them, failures included: bit for bit the same, or the shortcut would
    // change the documents.
    struct Case {
        const char* definition;
        double firstLow, firstHigh, secondLow, secondHigh;
    };
    const Case cases[] = {
        {"EPSG:7801", 4.0e6, 5.4e6, -2.0e5, 1.2e6},
        {"EPSG:32635", -1.0e6, 2.0e6, 3.0e6, 6.0e6},
        {"EPSG:32634", -1.0e6, 2.0e6, 3.0e6, 6.0e6},
        {"EPSG:3035", 1.0e6, 4.0e6, 4.0e6, 7.0e6},
        {"+proj=utm +zone=35 +datum=WGS84", -1.0e6, 2.0e6, 3.0e6, 6.0e6},
        {"+proj=lcc +lat_1=42 +lat_2=43 +lat_0=42.5 +lon_0=25 +x_0=500000 +y_0=4700000 +ellps=GRS80 +units=m",
         4.0e6, 5.4e6, -2.0e5, 1.2e6},
    };
    constexpr std::size_t kPoints = 20000;
    std::uint64_t state = 20270102;
    const auto uniform = [&state](double low, double high) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return low + (high - low) * double(state >> 11) / double(std::uint64_t(1) << 53);
    };
    for (const Case& c : cases) {
        const auto system = opened(c.definition);
        if (!system) continue;
        std::vector<double> first(kPoints), second(kPoints);
        for (std::size_t i = 0; i < kPoints; ++i) {
            first[i] = uniform(c.firstLow, c.firstHigh);
            second[i] = uniform(c.secondLow, c.secondHigh);
        }
        first[0] = 1e7, second[0] = 1e8;
        first[1] = -1e12, second[1] = 1e12;
        std::vector<double> asMadeFirst = first, asMadeSecond = second;
        system->newTransformation()->toWgs84(first.data(), second.data(), kPoints);
        system->newTransformationAsMade()->toWgs84(asMadeFirst.data(), asMadeSecond.data(), kPoints);
        std::size_t differ = 0;
        for (std::size_t i = 0; i < kPoints; ++i) {
            if (std::memcmp(&first[i], &asMadeFirst[i], sizeof(double)) != 0 ||
                std::memcmp(&second[i], &asMadeSecond[i], sizeof(double)) != 0)
                ++differ;
        }
        EXPECT_EQ(differ, 0u) << c.definition;
    }
}

}  // namespace

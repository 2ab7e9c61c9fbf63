// The systems through PROJ: what each is, its area of use, the refusals with
// PROJ's reasons, and points transformed in one call with the failures
// marked where they lie. The values themselves are held against cs2cs by
// tests/cli/test_crs.py.

#include <cmath>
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

}  // namespace

// The build without PROJ refuses every system, the documents' own included,
// and says that the library is what is missing.

#include <gtest/gtest.h>

#include "crs/reference_system.h"

TEST(NoReferenceSystem, RefusesEverySystemForWantOfTheLibrary) {
    for (const char* definition : {"EPSG:7801", "EPSG:4326", "+proj=utm +zone=35 +datum=WGS84", ""}) {
        crs::Refusal refusal;
        EXPECT_EQ(crs::openReferenceSystem(definition, refusal), nullptr) << definition;
        EXPECT_TRUE(refusal.noLibrary) << definition;
    }
}

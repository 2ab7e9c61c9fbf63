#pragma once
// Names for the cases of a parameterised test, from the text each case
// prints itself as (its PrintTo), so that the name in the list of tests and
// the case a failure shows agree. GoogleTest takes letters, digits and
// underscores only; the rest of the text is left out.
//
//   INSTANTIATE_TEST_SUITE_P(Cases, ReadLine, testing::ValuesIn(kLineCases),
//                            testing_support::CaseNames());

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace testing_support {

struct CaseNames {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        std::string name;
        for (const char c : testing::PrintToString(info.param)) {
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') name += c;
        }
        return name;
    }
};

}  // namespace testing_support

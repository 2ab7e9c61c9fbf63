#pragma once
// The RunError a step stops with; a step that does not stop is a failure of
// the test.

#include <functional>

#include <gtest/gtest.h>

#include "errors/run_error.h"

namespace testing_support {

inline errors::RunError caughtRunError(const std::function<void()>& step) {
    try {
        step();
    } catch (const errors::RunError& error) {
        return error;
    }
    ADD_FAILURE() << "no RunError";
    return errors::RunError{0, errors::FailSite::ResultCreate};
}

}  // namespace testing_support

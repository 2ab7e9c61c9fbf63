#pragma once
// The RunError a step stops with: the one place where tests catch one.

#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "errors/run_error.h"

namespace testing_support {

// The error, or nothing when the step went through.
inline std::optional<errors::RunError> runErrorOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const errors::RunError& error) {
        return error;
    }
    return std::nullopt;
}

// For a step that must stop: one that does not is a failure of the test.
inline errors::RunError caughtRunError(const std::function<void()>& step) {
    if (std::optional<errors::RunError> error = runErrorOf(step)) return *error;
    ADD_FAILURE() << "no RunError";
    return errors::RunError{0, errors::FailSite::ResultCreate};
}

}  // namespace testing_support

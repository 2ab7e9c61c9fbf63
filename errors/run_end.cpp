/*
 * Supplies the fixed message a stop carries.
 */
#include "errors/run_end.h"

namespace errors {

// A literal, so the pointer outlives the exception.
const char* Stopped::what() const noexcept { return "the run was stopped"; }

}  // namespace errors

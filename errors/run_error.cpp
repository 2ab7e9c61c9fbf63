#include "errors/run_error.h"

#include "os/system_errors.h"

namespace errors {

// The report itself (code and site) is made by whoever catches it.
const char* RunError::what() const noexcept { return "the run failed"; }

int systemErrorCode(int systemError, const char* path) { return os::fileErrorCode(systemError, path); }

}  // namespace errors

// The KMZ packing of a build without the zip library (minizip): the command
// line refuses -t kmz with a usage error naming what is missing, so nothing
// reaches the packing; should anything, it fails as an unsupported create.
#include "documents/kmz_packing.h"

#include <utility>

#include "errors/run_error.h"
#include "os/system_errors.h"

namespace documents {

bool kmzPackingAvailable() { return false; }
const char* kmzPackingMissing() { return "minizip"; }

std::unique_ptr<ByteSink> packAsKmz(std::unique_ptr<ByteSink>) {
    errors::failSystem(os::kErrorUnsupported, nullptr, errors::FailSite::ResultCreate);
}

std::unique_ptr<ByteSink> packAsKmzWith(std::unique_ptr<ByteSink> destination, int) {
    return packAsKmz(std::move(destination));
}

}  // namespace documents

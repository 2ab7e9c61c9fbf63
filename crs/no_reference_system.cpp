// The build without PROJ (the Windows build has no such library among its
// packages): there is no way to any system other than the documents' own,
// and naming one is refused with what is missing.

#include "crs/reference_system.h"

namespace crs {

std::unique_ptr<ReferenceSystem> openReferenceSystem(std::string_view, Refusal& refusal) {
    refusal = Refusal{true, {}};
    return nullptr;
}

}  // namespace crs

// PROJ linked into the program (the Windows build, where no system library
// of it exists), with its data, proj.db and the grids, in the folder proj
// beside the program's file: the release's programs find it wherever the
// release is unpacked. PROJ_DATA, where set, names another folder, as
// PROJ's own tools take it.

#include <cstdlib>

#include "crs/proj_functions.h"
#include "os/program_file.h"

namespace crs {

const char* const kProjDataSource = "the folder proj beside the program";

namespace {

// The folder proj beside the program's file; empty when the system cannot
// say where that is.
std::string dataFolder() {
    const std::string file = os::programFile();
    const std::size_t slash = file.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1) + "proj";
}

// A context that looks for its data beside the program, unless the user
// named a folder of PROJ's data.
PJ_CONTEXT* contextWithDataBesideTheProgram() {
    PJ_CONTEXT* context = proj_context_create();
    static const std::string folder = dataFolder();
    if (context != nullptr && std::getenv("PROJ_DATA") == nullptr && !folder.empty()) {
        const char* paths[] = {folder.c_str()};
        proj_context_set_search_paths(context, 1, paths);
    }
    return context;
}

}  // namespace

const ProjFunctions* projFunctions(std::string&) {
    static const ProjFunctions proj = [] {
        ProjFunctions functions;
#define CRS_PROJ_LINK(function) functions.function = &::function;
        CRS_PROJ_FUNCTIONS(CRS_PROJ_LINK)
#undef CRS_PROJ_LINK
        functions.proj_context_create = &contextWithDataBesideTheProgram;
        return functions;
    }();
    return &proj;
}

}  // namespace crs

#pragma once
// The functions of PROJ the coordinate systems use, in one table, and the
// way the build reaches them: on POSIX the system's library, loaded when a
// system is first named (proj_loaded_library.cpp); on Windows the library
// linked into the program, with its data beside the program
// (proj_linked_library.cpp). CMake builds one of the two.

#include <proj.h>
#include <string>

namespace crs {

// The functions, each named once: the list gives the table's members, of
// the types proj.h declares, and what each way of filling it takes.
#define CRS_PROJ_FUNCTIONS(F)                                                                                    \
    F(proj_context_create) F(proj_context_destroy) F(proj_context_set_enable_network) F(proj_context_errno)      \
    F(proj_context_errno_string) F(proj_context_get_database_path) F(proj_log_func) F(proj_log_level)            \
    F(proj_info) F(proj_create) F(proj_clone) F(proj_destroy) F(proj_is_crs) F(proj_get_type) F(proj_get_name)   \
    F(proj_get_id_auth_name) F(proj_get_id_code) F(proj_angular_input) F(proj_angular_output) F(proj_as_proj_string) \
    F(proj_crs_get_sub_crs) F(proj_get_source_crs) F(proj_crs_get_coordinate_system) F(proj_cs_get_axis_info)    \
    F(proj_get_area_of_use) F(proj_is_equivalent_to_with_ctx) F(proj_create_crs_to_crs_from_pj)                  \
    F(proj_coordoperation_get_grid_used_count) F(proj_coordoperation_get_grid_used) F(proj_trans_generic)        \
    F(proj_trans) F(proj_errno) F(proj_errno_reset)

struct ProjFunctions {
#define CRS_PROJ_MEMBER(function) decltype(&::function) function = nullptr;
    CRS_PROJ_FUNCTIONS(CRS_PROJ_MEMBER)
#undef CRS_PROJ_MEMBER
};

// Where this build's PROJ data comes from, for the messages that say it or
// a grid is missing: "Debian's proj-data", or the release's own folder.
extern const char* const kProjDataSource;

// The table, complete, made once; null with `reason` when PROJ cannot be
// reached (its library is not installed, or lacks a function).
const ProjFunctions* projFunctions(std::string& reason);

}  // namespace crs

#pragma once
// The functions of PROJ the coordinate systems use, in one table, and the
// way the build reaches them: on POSIX the system's library, loaded when a
// system is first named (proj_loaded_library.cpp); on Windows the library
// linked into the program, with its data beside the program
// (proj_linked_library.cpp). CMake builds one of the two.

#include <proj.h>
#include <string>

namespace crs {

// Each function the table holds: its member here and its name in proj.h,
// the one list that the table and both ways of filling it follow.
#define CRS_PROJ_FUNCTIONS(FUNCTION) \
    FUNCTION(context_create, proj_context_create) \
    FUNCTION(context_destroy, proj_context_destroy) \
    FUNCTION(context_set_enable_network, proj_context_set_enable_network) \
    FUNCTION(context_errno, proj_context_errno) \
    FUNCTION(context_errno_string, proj_context_errno_string) \
    FUNCTION(log_func, proj_log_func) \
    FUNCTION(log_level, proj_log_level) \
    FUNCTION(create, proj_create) \
    FUNCTION(clone, proj_clone) \
    FUNCTION(destroy, proj_destroy) \
    FUNCTION(is_crs, proj_is_crs) \
    FUNCTION(get_type, proj_get_type) \
    FUNCTION(crs_get_sub_crs, proj_crs_get_sub_crs) \
    FUNCTION(get_source_crs, proj_get_source_crs) \
    FUNCTION(crs_get_coordinate_system, proj_crs_get_coordinate_system) \
    FUNCTION(cs_get_axis_info, proj_cs_get_axis_info) \
    FUNCTION(get_area_of_use, proj_get_area_of_use) \
    FUNCTION(is_equivalent_to_with_ctx, proj_is_equivalent_to_with_ctx) \
    FUNCTION(create_crs_to_crs_from_pj, proj_create_crs_to_crs_from_pj) \
    FUNCTION(trans_generic, proj_trans_generic) \
    FUNCTION(trans, proj_trans) \
    FUNCTION(errno_of, proj_errno) \
    FUNCTION(errno_reset, proj_errno_reset)

struct ProjFunctions {
#define CRS_PROJ_MEMBER(member, function) decltype(&::function) member = nullptr;
    CRS_PROJ_FUNCTIONS(CRS_PROJ_MEMBER)
#undef CRS_PROJ_MEMBER
};

// The table, complete, made once; null with `reason` when PROJ cannot be
// reached (its library is not installed, or lacks a function).
const ProjFunctions* projFunctions(std::string& reason);

}  // namespace crs

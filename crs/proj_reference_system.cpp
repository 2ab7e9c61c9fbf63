// The coordinate reference systems through the system's PROJ library.
//
// One context per system, with the network off: no grid is ever fetched, so
// a transformation uses what the installed data holds, the same on every
// run. The transformation is PROJ's own choice from the system to EPSG:4326,
// as its cs2cs tool makes it, both systems in their authorities' axis order.
//
// The library is loaded when a system is first named, not when the program
// starts: with its own dependencies it is some forty libraries, which would
// cost every run, the dialogue's and the default list's included, about
// 10 ms of loading and 9 MiB of memory for nothing.

#include <cmath>
#include <string_view>
#include <proj.h>

#include "crs/reference_system.h"
#include "os/shared_library.h"

namespace crs {
namespace {

// The functions of PROJ used here, found in the library by name; their
// types are those of proj.h.
struct Proj {
    decltype(&proj_context_create) context_create;
    decltype(&proj_context_destroy) context_destroy;
    decltype(&proj_context_set_enable_network) context_set_enable_network;
    decltype(&proj_context_errno) context_errno;
    decltype(&proj_context_errno_string) context_errno_string;
    decltype(&proj_log_func) log_func;
    decltype(&proj_log_level) log_level;
    decltype(&proj_create) create;
    decltype(&proj_clone) clone;
    decltype(&proj_destroy) destroy;
    decltype(&proj_is_crs) is_crs;
    decltype(&proj_get_type) get_type;
    decltype(&proj_crs_get_sub_crs) crs_get_sub_crs;
    decltype(&proj_get_source_crs) get_source_crs;
    decltype(&proj_crs_get_coordinate_system) crs_get_coordinate_system;
    decltype(&proj_cs_get_axis_info) cs_get_axis_info;
    decltype(&proj_get_area_of_use) get_area_of_use;
    decltype(&proj_is_equivalent_to_with_ctx) is_equivalent_to_with_ctx;
    decltype(&proj_create_crs_to_crs_from_pj) create_crs_to_crs_from_pj;
    decltype(&proj_trans_generic) trans_generic;
    decltype(&proj_trans) trans;
    decltype(&proj_errno) errno_of;
    decltype(&proj_errno_reset) errno_reset;
};

template <typename Function>
bool find(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(os::sharedLibrarySymbol(library, name));
    return function != nullptr;
}

// The library, loaded once; null with `reason` when it cannot be.
const Proj* loadProj(std::string& reason) {
    static Proj proj{};
    static std::string failure;
    static const bool loaded = [] {
        std::string why;
        void* library = os::openSharedLibrary(CRS_PROJ_LIBRARY, why);
        if (library == nullptr) {
            failure = "PROJ's library cannot be loaded: " + why;
            return false;
        }
        const bool all = find(library, "proj_context_create", proj.context_create) &&
                         find(library, "proj_context_destroy", proj.context_destroy) &&
                         find(library, "proj_context_set_enable_network", proj.context_set_enable_network) &&
                         find(library, "proj_context_errno", proj.context_errno) &&
                         find(library, "proj_context_errno_string", proj.context_errno_string) &&
                         find(library, "proj_log_func", proj.log_func) &&
                         find(library, "proj_log_level", proj.log_level) &&
                         find(library, "proj_create", proj.create) && find(library, "proj_clone", proj.clone) &&
                         find(library, "proj_destroy", proj.destroy) && find(library, "proj_is_crs", proj.is_crs) &&
                         find(library, "proj_get_type", proj.get_type) &&
                         find(library, "proj_crs_get_sub_crs", proj.crs_get_sub_crs) &&
                         find(library, "proj_get_source_crs", proj.get_source_crs) &&
                         find(library, "proj_crs_get_coordinate_system", proj.crs_get_coordinate_system) &&
                         find(library, "proj_cs_get_axis_info", proj.cs_get_axis_info) &&
                         find(library, "proj_get_area_of_use", proj.get_area_of_use) &&
                         find(library, "proj_is_equivalent_to_with_ctx", proj.is_equivalent_to_with_ctx) &&
                         find(library, "proj_create_crs_to_crs_from_pj", proj.create_crs_to_crs_from_pj) &&
                         find(library, "proj_trans_generic", proj.trans_generic) &&
                         find(library, "proj_trans", proj.trans) && find(library, "proj_errno", proj.errno_of) &&
                         find(library, "proj_errno_reset", proj.errno_reset);
        if (!all) failure = std::string("PROJ's library lacks a function: ") + CRS_PROJ_LIBRARY;
        return all;
    }();
    if (!loaded) reason = failure;
    return loaded ? &proj : nullptr;
}

// The documents' system: WGS 84, latitude then longitude, in degrees.
constexpr const char* kDocumentSystem = "EPSG:4326";

// The last error PROJ logged, which says more than its error number ("crs
// not found: EPSG:999" rather than "Unknown error").
struct LastLogged {
    std::string text;
};

// Without the function's name in front: "crs not found", not
// "proj_create: crs not found".
extern "C" void keepLastError(void* data, int level, const char* message) {
    if (level != PJ_LOG_ERROR || message == nullptr) return;
    std::string_view text(message);
    if (const std::size_t colon = text.find(": "); text.starts_with("proj_") && colon != std::string_view::npos)
        text.remove_prefix(colon + 2);
    static_cast<LastLogged*>(data)->text = std::string(text);
}

// A PROJ string is taken as a system, as cs2cs takes it: without +type=crs
// PROJ would read "+proj=utm +zone=35" as a conversion of coordinates.
std::string asSystem(std::string_view definition) {
    std::string text(definition);
    const bool projString = definition.starts_with('+') || definition.starts_with("proj=");
    if (projString && text.find("type=crs") == std::string::npos) text += " +type=crs";
    return text;
}

// Set once the library is loaded, before any system is made.
const Proj* api = nullptr;

struct Handle {
    PJ* object = nullptr;
    explicit Handle(PJ* p = nullptr) : object(p) {}
    Handle(Handle&& other) noexcept : object(other.object) { other.object = nullptr; }
    Handle& operator=(Handle&& other) noexcept {
        std::swap(object, other.object);
        return *this;
    }
    ~Handle() {
        if (object) api->destroy(object);
    }
    explicit operator bool() const { return object != nullptr; }
};

// One degree in radians, as PROJ gives an angular unit's factor.
constexpr double kDegreeInRadians = 0.017453292519943295;

class ProjReferenceSystem final : public ReferenceSystem {
public:
    explicit ProjReferenceSystem(std::string definition) : definition_(std::move(definition)) {
        context_ = api->context_create();
        api->context_set_enable_network(context_, 0);
        api->log_func(context_, &logged_, keepLastError);
        api->log_level(context_, PJ_LOG_ERROR);
    }
    ~ProjReferenceSystem() override {
        transformation_ = Handle();
        api->context_destroy(context_);
    }

    // Makes the transformation; false with `reason` when the system cannot
    // be used.
    bool open(std::string& reason);

    const std::string& definition() const override { return definition_; }
    SystemKind kind() const override { return kind_; }
    const AreaOfUse& areaOfUse() const override { return area_; }
    bool isDocumentSystem() const override { return documentSystem_; }
    bool firstAxisIsNorth() const override { return northFirst_; }

    void toWgs84(double* first, double* second, std::size_t count) override {
        api->trans_generic(transformation_.object, PJ_FWD, first, sizeof(double), count, second, sizeof(double),
                           count, nullptr, 0, 0, nullptr, 0, 0);
        // PROJ marks a point it could not transform with HUGE_VAL; a
        // transformation may also leave a NaN, which is no coordinate either.
        for (std::size_t i = 0; i < count; ++i) {
            if (!std::isfinite(first[i]) || !std::isfinite(second[i])) first[i] = second[i] = HUGE_VAL;
        }
    }

    std::string whyNotTransformed(double first, double second) override {
        api->errno_reset(transformation_.object);
        PJ_COORD point{};
        point.v[0] = first;
        point.v[1] = second;
        api->trans(transformation_.object, PJ_FWD, point);
        const int error = api->errno_of(transformation_.object);
        const char* text = error != 0 ? api->context_errno_string(context_, error) : nullptr;
        return text != nullptr ? text : "no result";
    }

private:
    std::string failure(const char* fallback) {
        if (!logged_.text.empty()) return logged_.text;
        const int error = api->context_errno(context_);
        const char* text = error != 0 ? api->context_errno_string(context_, error) : nullptr;
        return text != nullptr ? text : fallback;
    }

    std::string definition_;
    PJ_CONTEXT* context_ = nullptr;
    LastLogged logged_;
    Handle transformation_;
    SystemKind kind_ = SystemKind::Other;
    AreaOfUse area_;
    bool documentSystem_ = false;
    bool northFirst_ = true;
};

bool ProjReferenceSystem::open(std::string& reason) {
    Handle named(api->create(context_, asSystem(definition_).c_str()));
    if (!named) {
        reason = failure("not a coordinate reference system");
        return false;
    }
    if (!api->is_crs(named.object)) {
        reason = "not a coordinate reference system";
        return false;
    }
    // A compound system's heights are never transformed: its horizontal
    // part is the system of the two values.
    Handle horizontal = api->get_type(named.object) == PJ_TYPE_COMPOUND_CRS
                            ? Handle(api->crs_get_sub_crs(context_, named.object, 0))
                            : std::move(named);
    if (!horizontal) {
        reason = failure("no horizontal part");
        return false;
    }
    // A system bound to WGS 84 by +towgs84 is judged by its base system and
    // transformed through the binding.
    Handle base = api->get_type(horizontal.object) == PJ_TYPE_BOUND_CRS
                      ? Handle(api->get_source_crs(context_, horizontal.object))
                      : Handle(api->clone(context_, horizontal.object));
    if (!base) {
        reason = failure("no base system");
        return false;
    }
    switch (api->get_type(base.object)) {
    case PJ_TYPE_GEOGRAPHIC_2D_CRS:
    case PJ_TYPE_GEOGRAPHIC_3D_CRS:
    case PJ_TYPE_PROJECTED_CRS: break;
    default:
        reason = "neither a geographic nor a projected system: its points are not two values of a map";
        return false;
    }
    Handle axes(api->crs_get_coordinate_system(context_, base.object));
    double unitFactor = 0;
    const char* direction = nullptr;
    if (!axes || !api->cs_get_axis_info(context_, axes.object, 0, nullptr, nullptr, &direction, &unitFactor, nullptr,
                                        nullptr, nullptr)) {
        reason = failure("its axes are not known");
        return false;
    }
    const std::string_view first = direction ? direction : "";
    northFirst_ = first.starts_with("north") || first.starts_with("south") || first.starts_with("North") ||
                  first.starts_with("South");
    const bool geographic = api->get_type(base.object) != PJ_TYPE_PROJECTED_CRS;
    kind_ = geographic && std::fabs(unitFactor - kDegreeInRadians) < 1e-15 ? SystemKind::Geographic
                                                                            : SystemKind::Other;

    const char* areaName = nullptr;
    area_.known = api->get_area_of_use(context_, base.object, &area_.west, &area_.south, &area_.east, &area_.north,
                                       &areaName) != 0 &&
                  area_.west > -1000;  // PROJ gives -1000 for a box it does not know
    if (areaName != nullptr) area_.name = areaName;

    Handle document(api->create(context_, kDocumentSystem));
    if (!document) {
        reason = failure("WGS 84 is not known: is proj-data installed?");
        return false;
    }
    documentSystem_ = api->is_equivalent_to_with_ctx(context_, horizontal.object, document.object,
                                                     PJ_COMP_EQUIVALENT) != 0;
    transformation_ = Handle(api->create_crs_to_crs_from_pj(context_, horizontal.object, document.object, nullptr,
                                                            nullptr));
    if (!transformation_) {
        reason = failure("no transformation to WGS 84");
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<ReferenceSystem> openReferenceSystem(std::string_view definition, Refusal& refusal) {
    refusal = Refusal{};
    api = loadProj(refusal.reason);
    if (api == nullptr) return nullptr;
    auto system = std::make_unique<ProjReferenceSystem>(std::string(definition));
    if (!system->open(refusal.reason)) return nullptr;
    return system;
}

}  // namespace crs

// The coordinate reference systems through the system's PROJ library.
//
// One context per system, with the network off: no grid is ever fetched, so
// a transformation uses what the installed data holds, the same on every
// run. The transformation is PROJ's own choice from the system to EPSG:4326,
// as its cs2cs tool makes it, both systems in their authorities' axis order.
//
// PROJ's functions come from a table (proj_functions.h): the system's
// library loaded when a system is first named, or the library linked in.

#include <cmath>

#include "crs/proj_functions.h"
#include "crs/reference_system.h"

namespace crs {
namespace {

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

// Set once PROJ is reached, before any system is made.
const ProjFunctions* api = nullptr;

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
    if (!axes || !api->cs_get_axis_info(context_, axes.object, 0, nullptr, nullptr, nullptr, &unitFactor, nullptr,
                                        nullptr, nullptr)) {
        reason = failure("its axes are not known");
        return false;
    }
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
    api = projFunctions(refusal.reason);
    if (api == nullptr) return nullptr;
    auto system = std::make_unique<ProjReferenceSystem>(std::string(definition));
    if (!system->open(refusal.reason)) return nullptr;
    return system;
}

}  // namespace crs

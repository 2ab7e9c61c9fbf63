// The coordinate reference systems through the system's PROJ library.
//
// One context per system, with the network off: no grid is ever fetched, so
// a transformation uses what the installed data holds, the same on every
// run. The transformation is PROJ's own choice from the system to EPSG:4326,
// as its cs2cs tool makes it, both systems in their authorities' axis order.
//
// PROJ's functions come from a table (proj_functions.h): the system's
// library loaded when a system is first named, or the library linked in.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>
#include <string_view>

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

// A PROJ string ("+proj=utm +zone=35", or without the leading "+").
bool isProjString(std::string_view definition) {
    return definition.starts_with('+') || definition.starts_with("proj=");
}

// A PROJ string is taken as a system, as cs2cs takes it: without +type=crs
// PROJ would read "+proj=utm +zone=35" as a conversion of coordinates.
std::string asSystem(std::string_view definition) {
    std::string text(definition);
    if (isProjString(definition) && text.find("type=crs") == std::string::npos) text += " +type=crs";
    return text;
}

// The same string as the operation it also names: "+proj=utm +zone=35"
// without +type=crs, for asking what the operation takes and gives.
std::string asOperation(std::string_view definition) {
    std::string text(definition);
    for (const std::string_view type : {"+type=crs", "type=crs"}) {
        if (const std::size_t at = text.find(type); at != std::string::npos) text.erase(at, type.size());
    }
    return text;
}

// The operation a PROJ string names, as "+proj=noop": its first +proj=.
std::string operationName(std::string_view definition) {
    std::size_t at = definition.find("proj=");
    if (at == std::string_view::npos) return std::string(definition);
    std::size_t end = definition.find_first_of(" \t\r\n", at);
    return "+" + std::string(definition.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
}

// How long a definition may be to be named as it was typed; longer ones,
// and any over several lines (WKT), are named by their name.
constexpr std::size_t kLongestShownDefinition = 60;

bool isShortLine(std::string_view text) {
    if (text.size() > kLongestShownDefinition) return false;
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

// `text` on one line: each run of control bytes and blanks one blank, and
// cut to kLongestShownDefinition bytes with "..." (never inside a UTF-8
// character).
std::string oneShortLine(std::string_view text) {
    std::string line;
    bool blank = false;
    for (const char c : text) {
        const bool space = static_cast<unsigned char>(c) <= 0x20 || c == 0x7F;
        if (space) {
            blank = !line.empty();
            continue;
        }
        if (blank) line += ' ';
        blank = false;
        line += c;
    }
    if (line.size() <= kLongestShownDefinition) return line;
    std::size_t cut = kLongestShownDefinition - 3;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    return line.substr(0, cut) + "...";
}

// The folder of PROJ's data, as its database's path shows it.
std::string dataFolder(const char* databasePath) {
    std::string_view path(databasePath != nullptr ? databasePath : "");
    const std::size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(0, slash));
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
        if (object) api->proj_destroy(object);
    }
    explicit operator bool() const { return object != nullptr; }
};

// One context with the network off and PROJ's errors kept.
struct Context {
    PJ_CONTEXT* context = nullptr;
    LastLogged logged;
    Context() {
        context = api->proj_context_create();
        api->proj_context_set_enable_network(context, 0);
        api->proj_log_func(context, &logged, keepLastError);
        api->proj_log_level(context, PJ_LOG_ERROR);
    }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    ~Context() { api->proj_context_destroy(context); }
};

// The bare projection behind PROJ's transformation from a projected system
// to WGS 84 when that transformation is only the projection's inverse:
//   +proj=pipeline [+step +proj=axisswap +order=2,1] +step +inv +proj=lcc ...
//   +step +proj=unitconvert +xy_in=rad +xy_out=deg +step +proj=axisswap +order=2,1
// PROJ runs such a pipeline as those steps, each as it would run alone:
// the projection's inverse, radians to degrees by one factor, two swaps. The
// projection's own inverse and the same factor give the same doubles for
// some 30 % fewer instructions (the steps' bookkeeping per point), so that
// is what is run; ProjReferenceSystem::open checks the two agree to the bit
// before it takes the shortcut.
struct Shortcut {
    std::string projection;  // "+proj=lcc +lat_0=... +ellps=GRS80"
    bool swapIn = false;     // the system's values are northing first
};

std::optional<Shortcut> shortcutOf(std::string_view pipeline) {
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at < pipeline.size();) {
        const std::size_t end = std::min(pipeline.find(' ', at), pipeline.size());
        if (end > at) words.push_back(pipeline.substr(at, end - at));
        at = end + 1;
    }
    std::vector<std::vector<std::string_view>> steps;
    if (words.empty() || words[0] != "+proj=pipeline") return std::nullopt;
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (words[i] == "+step") steps.emplace_back();
        else if (steps.empty()) return std::nullopt;  // a parameter of the pipeline itself
        else steps.back().push_back(words[i]);
    }
    using Step = std::vector<std::string_view>;
    const Step swap{"+proj=axisswap", "+order=2,1"};
    const Step toDegrees{"+proj=unitconvert", "+xy_in=rad", "+xy_out=deg"};
    Shortcut shortcut;
    std::size_t at = 0;
    if (at < steps.size() && steps[at] == swap) {
        shortcut.swapIn = true;
        ++at;
    }
    if (steps.size() != at + 3 || steps[at + 1] != toDegrees || steps[at + 2] != swap) return std::nullopt;
    const Step& inverse = steps[at];
    if (inverse.size() < 2 || inverse[0] != "+inv" || !inverse[1].starts_with("+proj=")) return std::nullopt;
    for (std::size_t i = 1; i < inverse.size(); ++i) {
        if (inverse[i] == "+inv") return std::nullopt;
        shortcut.projection += (i > 1 ? " " : "") + std::string(inverse[i]);
    }
    return shortcut;
}

// Radians to degrees as PROJ's unitconvert makes it: by one factor, the
// radian over the degree.
constexpr double kDegreesPerRadian = 1.0 / 0.017453292519943296;

// A transformation to WGS 84 on its own context, for one thread at a time.
class ProjTransformation final : public Transformation {
public:
    // The transformation `operation` and its shortcut (both of another
    // context, either possibly null, not both), copied into this one's own.
    ProjTransformation(PJ* operation, PJ* shortcut, bool swapIn)
        : operation_(operation != nullptr ? api->proj_clone(context_.context, operation) : nullptr),
          shortcut_(shortcut != nullptr ? api->proj_clone(context_.context, shortcut) : nullptr), swapIn_(swapIn) {}
    ProjTransformation() = default;
    ~ProjTransformation() override {
        shortcut_ = Handle();
        operation_ = Handle();
    }

    PJ_CONTEXT* context() { return context_.context; }
    PJ* operation() { return operation_.object; }
    PJ* shortcut() { return shortcut_.object; }
    bool swapIn() const { return swapIn_; }
    void take(Handle operation) { operation_ = std::move(operation); }
    void takeShortcut(Handle shortcut, bool swapIn) {
        shortcut_ = std::move(shortcut);
        swapIn_ = swapIn;
    }
    // The transformation as PROJ made it, even where a shortcut is taken.
    void withoutShortcut() { shortcut_ = Handle(); }

    void toWgs84(double* first, double* second, std::size_t count) override {
        if (shortcut_) {
            // The projection's inverse takes easting, northing and gives
            // longitude, latitude in radians.
            double* x = swapIn_ ? second : first;
            double* y = swapIn_ ? first : second;
            api->proj_trans_generic(shortcut_.object, PJ_INV, x, sizeof(double), count, y, sizeof(double), count,
                                    nullptr, 0, 0, nullptr, 0, 0);
            for (std::size_t i = 0; i < count; ++i) {
                const double lat = y[i] * kDegreesPerRadian;
                const double lon = x[i] * kDegreesPerRadian;
                first[i] = lat;
                second[i] = lon;
            }
        } else {
            api->proj_trans_generic(operation_.object, PJ_FWD, first, sizeof(double), count, second,
                                    sizeof(double), count, nullptr, 0, 0, nullptr, 0, 0);
        }
        // PROJ marks a point it could not transform with HUGE_VAL; a
        // transformation may also leave a NaN, which is no coordinate either.
        for (std::size_t i = 0; i < count; ++i) {
            if (!std::isfinite(first[i]) || !std::isfinite(second[i])) first[i] = second[i] = HUGE_VAL;
        }
    }

    // Asked of the transformation as PROJ made it; a copy that holds only
    // the shortcut asks the projection's inverse, which open() has seen
    // give the same reasons.
    std::string whyNotTransformed(double first, double second) override {
        return operation_ ? reasonOfOperation(first, second) : reasonOfShortcut(first, second);
    }
    std::string reasonOfOperation(double first, double second) {
        return reasonOf(operation_.object, PJ_FWD, first, second);
    }
    std::string reasonOfShortcut(double first, double second) {
        return swapIn_ ? reasonOf(shortcut_.object, PJ_INV, second, first)
                       : reasonOf(shortcut_.object, PJ_INV, first, second);
    }

    // What PROJ logged, taken as no failure: a question's answer was no.
    void forgetFailure() { context_.logged.text.clear(); }

    // PROJ's words for the last failure on this context, else `fallback`.
    std::string failure(const char* fallback) {
        if (!context_.logged.text.empty()) return context_.logged.text;
        const int error = api->proj_context_errno(context_.context);
        const char* text = error != 0 ? api->proj_context_errno_string(context_.context, error) : nullptr;
        return text != nullptr ? text : fallback;
    }

private:
    std::string reasonOf(PJ* object, PJ_DIRECTION direction, double first, double second) {
        api->proj_errno_reset(object);
        PJ_COORD point{};
        point.v[0] = first;
        point.v[1] = second;
        api->proj_trans(object, direction, point);
        const int error = api->proj_errno(object);
        const char* text = error != 0 ? api->proj_context_errno_string(context_.context, error) : nullptr;
        return text != nullptr ? text : "no result";
    }

    Context context_;  // made first, gone last
    Handle operation_;
    Handle shortcut_;
    bool swapIn_ = false;
};

// One degree in radians, as PROJ gives an angular unit's factor.
constexpr double kDegreeInRadians = 0.017453292519943295;

class ProjReferenceSystem final : public ReferenceSystem {
public:
    explicit ProjReferenceSystem(std::string definition) : definition_(std::move(definition)) {}

    // Makes the transformation; false with `reason` when the system cannot
    // be used.
    bool open(std::string& reason);

    const std::string& definition() const override { return definition_; }
    const std::string& name() const override { return name_; }
    SystemKind kind() const override { return kind_; }
    const AreaOfUse& areaOfUse() const override { return area_; }
    bool isDocumentSystem() const override { return documentSystem_; }
    bool firstAxisIsNorth() const override { return northFirst_; }
    Transformation& transformation() override { return own_; }
    // Where there is a shortcut, a copy of it alone: it is all a worker
    // runs, and copying PROJ's transformation (its PROJ string written and
    // read again) costs some 0.3 ms a copy, against 0.01 ms.
    std::unique_ptr<Transformation> newTransformation() override {
        return std::make_unique<ProjTransformation>(own_.shortcut() ? nullptr : own_.operation(), own_.shortcut(),
                                                    own_.swapIn());
    }
    std::unique_ptr<Transformation> newTransformationAsMade() override {
        return std::make_unique<ProjTransformation>(own_.operation(), nullptr, false);
    }

private:
    PJ_CONTEXT* context() { return own_.context(); }
    std::string failure(const char* fallback) { return own_.failure(fallback); }
    // Why the definition is an operation on coordinates rather than a
    // system (a pipeline, +proj=noop, +proj=affine); empty when it is not.
    std::string operationNotSystem(PJ* named);
    // The grid files the transformation needs and the system lacks, as a
    // reason; empty when none is missing.
    std::string missingGrids(PJ* operation);
    std::string nameOf(PJ* named) const;
    // The shortcut taken where it gives what the transformation gives.
    void takeShortcut();

    std::string definition_;
    std::string name_;
    ProjTransformation own_;
    SystemKind kind_ = SystemKind::Other;
    AreaOfUse area_;
    bool documentSystem_ = false;
    bool northFirst_ = true;
};

std::string ProjReferenceSystem::operationNotSystem(PJ* named) {
    if (!isProjString(definition_)) return {};
    if (definition_.find("proj=pipeline") != std::string::npos)
        return "a PROJ pipeline is an operation on coordinates, not a coordinate system";
    const std::string what = operationName(definition_) + " is an operation on coordinates, not a coordinate system";
    if (named == nullptr || !api->proj_is_crs(named)) return what;
    if (api->proj_get_type(named) != PJ_TYPE_PROJECTED_CRS) return {};
    // A map projection takes latitude and longitude and gives grid values;
    // anything else PROJ takes with +type=crs as a "projected" system is an
    // operation: +proj=noop or +proj=affine take grid values, and
    // +proj=geogoffset gives angles.
    Handle operation(api->proj_create(context(), asOperation(definition_).c_str()));
    own_.forgetFailure();  // what the question logged is no reason of the system's
    if (!operation) return {};
    const bool projection = api->proj_angular_input(operation.object, PJ_FWD) != 0 &&
                            api->proj_angular_output(operation.object, PJ_FWD) == 0;
    return projection ? std::string() : what;
}

std::string ProjReferenceSystem::missingGrids(PJ* operation) {
    // A transformation with alternatives (a "meta" one) uses only those
    // whose grids are installed; a single one needs its own.
    if (api->proj_get_type(operation) == PJ_TYPE_UNKNOWN) return {};
    const int count = api->proj_coordoperation_get_grid_used_count(context(), operation);
    std::string missing;
    for (int i = 0; i < count; ++i) {
        const char* shortName = nullptr;
        int available = 1;
        if (!api->proj_coordoperation_get_grid_used(context(), operation, i, &shortName, nullptr, nullptr, nullptr,
                                                    nullptr, nullptr, &available))
            continue;
        // "@name" is a grid the operation does without.
        if (available || shortName == nullptr || shortName[0] == '@') continue;
        missing += missing.empty() ? "" : ", ";
        missing += shortName;
    }
    if (missing.empty()) return {};
    return "its transformation to WGS 84 needs the grid file " + missing +
           ", which is not installed (the network is off): PROJ's grids come in " + kProjDataSource +
           "; any other goes in PROJ's data folder, " +
           dataFolder(api->proj_context_get_database_path(context()));
}

std::string ProjReferenceSystem::nameOf(PJ* named) const {
    if (isShortLine(definition_)) return definition_;
    const char* name = api->proj_get_name(named);
    if (name != nullptr && *name != '\0' && std::string_view(name) != "unknown") return oneShortLine(name);
    const char* authority = api->proj_get_id_auth_name(named, 0);
    const char* code = api->proj_get_id_code(named, 0);
    if (authority != nullptr && code != nullptr) return std::string(authority) + ":" + code;
    return oneShortLine(definition_);
}

bool ProjReferenceSystem::open(std::string& reason) {
    // Without its database PROJ knows no system by code, not even WGS 84,
    // and would say only "no database context specified".
    if (api->proj_context_get_database_path(context()) == nullptr) {
        reason = std::string("PROJ's data (proj.db) is not found: it comes in ") + kProjDataSource +
                 ", or set PROJ_DATA to the folder that holds it";
        return false;
    }
    Handle named(api->proj_create(context(), asSystem(definition_).c_str()));
    if (std::string operation = operationNotSystem(named.object); !operation.empty()) {
        reason = operation;
        return false;
    }
    if (!named) {
        reason = failure("not a coordinate reference system");
        return false;
    }
    if (!api->proj_is_crs(named.object)) {
        reason = "not a coordinate reference system";
        return false;
    }
    name_ = nameOf(named.object);
    // A compound system's heights are never transformed: its horizontal
    // part is the system of the two values.
    Handle horizontal = api->proj_get_type(named.object) == PJ_TYPE_COMPOUND_CRS
                            ? Handle(api->proj_crs_get_sub_crs(context(), named.object, 0))
                            : std::move(named);
    if (!horizontal) {
        reason = failure("no horizontal part");
        return false;
    }
    // A system bound to WGS 84 by +towgs84 is judged by its base system and
    // transformed through the binding.
    Handle base = api->proj_get_type(horizontal.object) == PJ_TYPE_BOUND_CRS
                      ? Handle(api->proj_get_source_crs(context(), horizontal.object))
                      : Handle(api->proj_clone(context(), horizontal.object));
    if (!base) {
        reason = failure("no base system");
        return false;
    }
    switch (api->proj_get_type(base.object)) {
    case PJ_TYPE_GEOGRAPHIC_2D_CRS:
    case PJ_TYPE_GEOGRAPHIC_3D_CRS:
    case PJ_TYPE_PROJECTED_CRS: break;
    default:
        reason = "neither a geographic nor a projected system: its points are not two values of a map";
        return false;
    }
    Handle axes(api->proj_crs_get_coordinate_system(context(), base.object));
    double unitFactor = 0;
    const char* direction = nullptr;
    if (!axes || !api->proj_cs_get_axis_info(context(), axes.object, 0, nullptr, nullptr, &direction, &unitFactor,
                                             nullptr, nullptr, nullptr)) {
        reason = failure("its axes are not known");
        return false;
    }
    // PROJ spells the directions in small letters: "north", "east".
    const std::string_view first = direction ? direction : "";
    northFirst_ = first.starts_with("north") || first.starts_with("south");
    const bool geographic = api->proj_get_type(base.object) != PJ_TYPE_PROJECTED_CRS;
    kind_ = geographic && std::fabs(unitFactor - kDegreeInRadians) < 1e-15 ? SystemKind::Geographic
                                                                            : SystemKind::Other;

    const char* areaName = nullptr;
    area_.known = api->proj_get_area_of_use(context(), base.object, &area_.west, &area_.south, &area_.east,
                                            &area_.north, &areaName) != 0 &&
                  area_.west > -1000;  // PROJ gives -1000 for a box it does not know
    if (areaName != nullptr) area_.name = areaName;

    Handle document(api->proj_create(context(), kDocumentSystem));
    if (!document) {
        reason = failure("WGS 84 is not known: is proj-data installed?");
        return false;
    }
    documentSystem_ = api->proj_is_equivalent_to_with_ctx(context(), horizontal.object, document.object,
                                                          PJ_COMP_EQUIVALENT) != 0;
    Handle transformation(
        api->proj_create_crs_to_crs_from_pj(context(), horizontal.object, document.object, nullptr, nullptr));
    if (!transformation) {
        reason = failure("no transformation to WGS 84");
        return false;
    }
    if (std::string grids = missingGrids(transformation.object); !grids.empty()) {
        reason = grids;
        return false;
    }
    own_.take(std::move(transformation));
    takeShortcut();
    return true;
}

void ProjReferenceSystem::takeShortcut() {
    if (kind_ == SystemKind::Geographic || api->proj_get_type(own_.operation()) == PJ_TYPE_UNKNOWN) return;
    const char* pipeline = api->proj_as_proj_string(context(), own_.operation(), PJ_PROJ_5, nullptr);
    own_.forgetFailure();
    const std::optional<Shortcut> shortcut = pipeline != nullptr ? shortcutOf(pipeline) : std::nullopt;
    if (!shortcut) return;
    Handle projection(api->proj_create(context(), shortcut->projection.c_str()));
    own_.forgetFailure();
    if (!projection) return;
    // Points over the area of use (or the world) in the system's values, by
    // the transformation's inverse, and a few far outside: the same doubles,
    // and the same failures, both ways, or no shortcut.
    const double west = area_.known ? area_.west : -180, east = area_.known ? area_.east : 180;
    const double south = area_.known ? area_.south : -90, north = area_.known ? area_.north : 90;
    const double width = west <= east ? east - west : east + 360 - west;
    constexpr int kSide = 24;
    std::vector<double> first, second;
    for (int i = 0; i <= kSide; ++i) {
        for (int j = 0; j <= kSide; ++j) {
            PJ_COORD point{};
            point.v[0] = south + (north - south) * i / kSide;
            double lon = west + width * j / kSide;
            point.v[1] = lon > 180 ? lon - 360 : lon;
            const PJ_COORD values = api->proj_trans(own_.operation(), PJ_INV, point);
            first.push_back(values.v[0]);
            second.push_back(values.v[1]);
        }
    }
    for (const double far : {0.0, 1e5, -1e6, 1e7, 1e8, 1e12, -1e12}) {
        first.push_back(far);
        second.push_back(1e6 - far);
    }
    own_.forgetFailure();
    const std::vector<double> firstAsRead = first, secondAsRead = second;
    std::vector<double> shortFirst = first, shortSecond = second;
    own_.toWgs84(first.data(), second.data(), first.size());
    own_.takeShortcut(std::move(projection), shortcut->swapIn);
    own_.toWgs84(shortFirst.data(), shortSecond.data(), shortFirst.size());
    own_.forgetFailure();
    if (std::memcmp(first.data(), shortFirst.data(), first.size() * sizeof(double)) != 0 ||
        std::memcmp(second.data(), shortSecond.data(), second.size() * sizeof(double)) != 0) {
        own_.withoutShortcut();
        return;
    }
    // A copy of the shortcut alone says why a point fails by the
    // projection's inverse: the same words for every sample that fails.
    for (std::size_t i = 0; i < first.size(); ++i) {
        if (first[i] != HUGE_VAL) continue;
        const bool same = own_.reasonOfOperation(firstAsRead[i], secondAsRead[i]) ==
                          own_.reasonOfShortcut(firstAsRead[i], secondAsRead[i]);
        own_.forgetFailure();
        if (!same) {
            own_.withoutShortcut();
            return;
        }
    }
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

/*
 * Converts the window-state JSON file to and from a map of geometries keyed by window label.
 * Reading parses the text without exceptions and passes each entry through one validator, so a
 * geometry reaches the caller only after its fields were checked. Writing builds the same keys the
 * validator looks for, so the two halves must change together.
 */
#include "desktop/window_state.hpp"

#include <fstream>
#include <sstream>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace tessary::desktop {

namespace {

// Fails at the first bad field, naming the window and the field. Sizes must be above zero, while x
// and y may be negative, as on a monitor left of the primary one.
Result<WindowGeometry> geometry_from(const std::string& label, const nlohmann::json& entry) {
    auto bad = [&](std::string_view what) {
        return fail(fmt::format("window {}: {} is missing or malformed", label, what));
    };
    if (!entry.is_object()) return bad("the entry");
    WindowGeometry geometry;
    // Gives false for an absent key as well as a wrong type, so size and position are mandatory,
    // unlike the flags below. A number such as 800.0 is refused too, because it parses as a float.
    auto integer = [&](const char* key, int& into) {
        if (!entry.contains(key) || !entry[key].is_number_integer()) return false;
        into = entry[key].get<int>();
        return true;
    };
    auto flag = [&](const char* key, bool& into) {
        if (!entry.contains(key)) return true; // older files lack some flags: keep the default
        if (!entry[key].is_boolean()) return false;
        into = entry[key].get<bool>();
        return true;
    };
    if (!integer("width", geometry.width) || geometry.width <= 0) return bad("width");
    if (!integer("height", geometry.height) || geometry.height <= 0) return bad("height");
    if (!integer("x", geometry.x)) return bad("x");
    if (!integer("y", geometry.y)) return bad("y");
    if (!flag("maximized", geometry.maximized)) return bad("maximized");
    if (!flag("visible", geometry.visible)) return bad("visible");
    if (!flag("decorated", geometry.decorated)) return bad("decorated");
    if (!flag("fullscreen", geometry.fullscreen)) return bad("fullscreen");
    return geometry;
}

} // namespace

Result<WindowStates> read_window_states(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return WindowStates{};
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail(fmt::format("cannot read {}", file.string()));
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, broken JSON comes back as a discarded value, which the next
    // check turns into an error.
    auto document = nlohmann::json::parse(text.str(), nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return fail(fmt::format("{} is not a window-state file", file.string()));
    WindowStates states;
    // One malformed entry fails the whole read: no partial map is returned.
    for (const auto& [label, entry] : document.items())
        states.emplace(label, TRY(geometry_from(label, entry)));
    return states;
}

VoidResult write_window_states(const std::filesystem::path& file, const WindowStates& states) {
    // The ordered variant keeps the keys as inserted, so labels follow the map's sorted order and
    // the fields the order written here.
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    for (const auto& [label, geometry] : states)
        document[label] = {{"width", geometry.width},
                           {"height", geometry.height},
                           {"x", geometry.x},
                           {"y", geometry.y},
                           {"maximized", geometry.maximized},
                           {"visible", geometry.visible},
                           {"decorated", geometry.decorated},
                           {"fullscreen", geometry.fullscreen}};
    auto aside = file;
    aside += ".partial";
    {
        // The inner block closes the stream before the rename. Flushing first brings a write error
        // to light while the previous file is still untouched.
        std::ofstream out(aside, std::ios::binary | std::ios::trunc);
        out << document.dump(2);
        if (!out.flush()) return fail(fmt::format("cannot write {}", aside.string()));
    }
    std::error_code ec;
    std::filesystem::rename(aside, file, ec);
    if (ec) return fail(fmt::format("cannot write {}: {}", file.string(), ec.message()));
    return {};
}

} // namespace tessary::desktop

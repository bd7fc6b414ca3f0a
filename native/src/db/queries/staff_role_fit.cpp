/*
 * Turns a role id and a staff row into a whole score. The role id selects a weights object in the
 * parsed catalogue, and scoring walks that object's keys, finds each one's position among the
 * staff attributes and reads the row's value there. The catalogue is the only shared state: it is
 * built once and then only read, so a weights pointer stays valid from one row to the next.
 */
#include "db/queries/staff_role_fit.hpp"

#include <cmath>

#include <nlohmann/json.hpp>

#include "core/panic.hpp"
#include "json/parse.hpp"

namespace tessary::db::queries {

const json::Value& load_staff_role_weights() {
    // A function-local static is initialised once even when several threads arrive together.
    static const json::Value weights = [] {
        auto parsed = json::parse(STAFF_ROLE_WEIGHTS);
        if (!parsed) panic("staff role weights JSON parses");
        return std::move(*parsed);
    }();
    return weights;
}

std::array<std::int32_t, 22> staff_attr_map(const StaffRow& row) {
    std::array<std::int32_t, 22> values{};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = row.attrs[i].value_or(0);
    return values;
}

std::optional<std::size_t> staff_attr_index(std::string_view text) {
    for (std::size_t i = 0; i < STAFF_ATTR_KEYS.size(); ++i)
        if (STAFF_ATTR_KEYS[i] == text) return i;
    return std::nullopt;
}

std::optional<std::string_view> staff_attr_key(std::string_view text) {
    auto index = staff_attr_index(text);
    if (!index) return std::nullopt;
    return STAFF_ATTR_KEYS[*index];
}

const json::Value* staff_role_weights(std::string_view role) {
    const json::Value& catalogue = load_staff_role_weights();
    // The first section that holds the id decides: an entry there that is not an object ends the
    // search with null, even if the next section has a usable one.
    for (const char* section : {"coaching_assignments", "roles"}) {
        auto group = catalogue.find(section);
        if (group == catalogue.end() || !group->is_object()) continue;
        auto entry = group->find(std::string(role));
        if (entry == group->end()) continue;
        return entry->is_object() ? &*entry : nullptr;
    }
    return nullptr;
}

std::int32_t staff_role_fit(const json::Value& weights, const StaffRow& row) {
    const auto values = staff_attr_map(row);
    double numerator = 0;
    double denominator = 0;
    for (const auto& [key, weight_value] : weights.items()) {
        double weight = weight_value.is_number() ? weight_value.get<double>() : 0.0;
        if (weight == 0) continue;
        auto index = staff_attr_index(key);
        double value = index ? static_cast<double>(values[*index]) : 0.0;
        // With weights 2 and 1 on attributes of 15 and 12, the sums are 42 and 60, which gives 70.
        numerator += value * weight;
        denominator += 20.0 * weight;
    }
    // An empty weights object, or one with only zero weights, leaves nothing to divide by and
    // scores 0.
    if (denominator <= 0) return 0;
    double fit = std::round(numerator / denominator * 100.0);
    if (std::isnan(fit)) return 0;
    return static_cast<std::int32_t>(std::clamp(fit, 0.0, 100.0));
}

} // namespace tessary::db::queries

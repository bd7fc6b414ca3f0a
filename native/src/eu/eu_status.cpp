/*
 * Classifies a nation by trimming its name and looking it up in fixed lists, first the EU members,
 * then the other EEA states, then Switzerland. The first hit decides, so at most one of the three
 * group flags is set, and each hit also sets the EU default.
 */
#include "eu/eu_status.hpp"

#include <algorithm>
#include <array>
#include <span>

#include "core/utf8.hpp"

namespace tessary::eu {

namespace {

constexpr std::array<std::string_view, 27> EU_MEMBERS = {
    "Austria",  "Belgium", "Bulgaria",  "Croatia",    "Cyprus", "Czechia",     "Denmark",
    "Estonia",  "Finland", "France",    "Germany",    "Greece", "Hungary",     "Republic of Ireland",
    "Italy",    "Latvia",  "Lithuania", "Luxembourg", "Malta",  "Netherlands", "Poland",
    "Portugal", "Romania", "Slovakia",  "Slovenia",   "Spain",  "Sweden",
};
constexpr std::array<std::string_view, 3> EEA_EXTRA = {"Iceland", "Liechtenstein", "Norway"};
constexpr std::string_view SWITZERLAND = "Switzerland";

bool listed(std::span<const std::string_view> names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

// For example, " Norway " is trimmed and found as an EEA extra, while "Ireland" matches nothing,
// since the list holds "Republic of Ireland", and gets all flags false.
EuStatus eu_nation_status(std::string_view name) {
    name = trim_unicode_white_space(name);
    if (listed(EU_MEMBERS, name)) return {.is_eu_member = true, .counts_as_eu_default = true};
    if (listed(EEA_EXTRA, name)) return {.is_eea_extra = true, .counts_as_eu_default = true};
    if (name == SWITZERLAND) return {.is_swiss_style = true, .counts_as_eu_default = true};
    return {};
}

} // namespace tessary::eu

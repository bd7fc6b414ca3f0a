/*
 * Copies a search filter and clears what would reveal ability, replacing an ability sort as well;
 * the caller's filter stays unchanged.
 */
#include "db/queries/player_filter.hpp"

namespace tessary::db::queries {

namespace {

bool reveals_ability(const std::optional<std::string>& sort_by) {
    // A missing sort key counts as revealing, so a filter without one leaves
    // strip_ability_criteria sorted by "value".
    if (!sort_by) return true;
    const std::string& key = *sort_by;
    if (key == "rec_score" || key == "ca" || key == "pa") return true;
    // Both "top_ip_pct" and "top_ip_proj_pct" match.
    return key.starts_with("top_") && key.ends_with("_pct");
}

} // namespace

PlayerFilter strip_ability_criteria(const PlayerFilter& filter) {
    PlayerFilter stripped = filter;
    stripped.ca_min.reset();
    stripped.ca_max.reset();
    stripped.pa_min.reset();
    stripped.pa_max.reset();
    stripped.role_fit_min.reset();
    stripped.role_fit_max.reset();
    stripped.role_attr_weights.clear();
    stripped.rec_score_min.reset();
    stripped.gem_only.reset();
    if (reveals_ability(stripped.sort_by)) stripped.sort_by = "value";
    return stripped;
}

} // namespace tessary::db::queries

/*
 * Rates how well a player fits the catalogue's roles and projects a rating by age.
 * RoleWeightIndex::build numbers the attribute keys, and that numbering fixes the layout of the
 * attributes passed to TopRoleScorer. The scorer spreads position familiarity over the roles, then
 * keeps the best fit in and out of possession; projections come separately from project_role_fit.
 * It holds references to the catalogue and its index, so both must outlive it, and reuses
 * familiarity_ between calls, so concurrent calls need separate scorers.
 */
#include "db/top_role/fit.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tessary::db {

double round_percentage(double value) {
    return std::round(value * 100.0) / 100.0;
}

double familiarity_factor(std::int64_t familiarity) {
    // Below 18 the share is linear: familiarity 9 gives 0.5.
    return familiarity >= 18 ? 1.0 : static_cast<double>(familiarity) / 18.0;
}

std::optional<double> project_role_fit(std::optional<double> current, std::int64_t age, std::int64_t ca,
                                       std::int64_t pa) {
    if (!current) return std::nullopt;
    const double c = *current;
    // The room for growth: ca 120 and pa 150 give 30. An unknown ability, or a pa below ca, gives
    // 0.
    const double gap = ca > 0 && pa > 0 ? static_cast<double>(std::max<std::int64_t>(pa - ca, 0)) : 0.0;
    double projected;
    // With c 60, ca 120 and gap 30, age 17 gains the full 8.4 for 68.4, and age 25 gains 5/13 of
    // that for 63.23. From 30 on the gap no longer counts: age 32 loses 120 * 0.036 * 0.28 for
    // 58.79, and the yearly rate stops growing at 0.10.
    if (age < 18)
        projected = gap * 0.28 + c;
    else if (age < 30)
        projected = (static_cast<double>(30 - age) / 13.0 * gap) * 0.28 + c;
    else
        projected =
            c - static_cast<double>(ca) * std::min(0.018 * static_cast<double>(age - 30), 0.10) * 0.28;
    projected = std::min(projected, gap * 0.28 + c);
    projected = std::min(std::max(projected, 0.0), 100.0);
    return std::min(round_percentage(projected), 100.0);
}

RoleWeightIndex RoleWeightIndex::build(const TopRoleCatalog& catalog) {
    RoleWeightIndex index;
    index.roles.reserve(catalog.roles.size());
    for (const auto& role : catalog.roles) {
        Role resolved;
        resolved.pairs.reserve(role.weights.size());
        for (const auto& weight : role.weights) {
            // A new key gets the map's size before insertion, so indexes run 0, 1, 2 without gaps;
            // a known key keeps its index.
            auto [slot, added] =
                index.attribute_index.try_emplace(weight.attribute, index.attribute_index.size());
            resolved.pairs.emplace_back(slot->second, weight.weight);
            // Negative weights count by magnitude: weights 3 and -1 give 80. Widening before llabs
            // keeps the smallest 32-bit weight from overflowing.
            resolved.denominator += 20 * std::llabs(static_cast<std::int64_t>(weight.weight));
        }
        index.roles.push_back(std::move(resolved));
    }
    return index;
}

std::optional<std::size_t> RoleWeightIndex::find(std::string_view key) const {
    auto found = attribute_index.find(key);
    if (found == attribute_index.end()) return std::nullopt;
    return found->second;
}

TopRoleScorer::TopRoleScorer(const TopRoleCatalog& catalog, const RoleWeightIndex& index)
    : catalog_(catalog), index_(index), familiarity_(catalog.roles.size(), 0) {}

namespace {

// A scored role: pct is attr scaled by familiarity, and id points into the catalogue instead of
// copying the text.
struct Candidate {
    double pct = 0;
    double attr = 0;
    const std::string* id = nullptr;
};

} // namespace

TopRoleValues TopRoleScorer::score_top_roles(std::span<const PlayerPosition> positions,
                                             std::span<const std::int64_t> attributes) {
    bool has_gk = false;
    bool has_outfield = false;
    // The buffer still holds the previous player's values; 0 marks a role that no position
    // reaches.
    std::fill(familiarity_.begin(), familiarity_.end(), 0);
    for (const auto& position : positions) {
        (position.slot == "GK" ? has_gk : has_outfield) = true;
        auto listed = catalog_.roles_by_slot.find(position.slot);
        if (listed == catalog_.roles_by_slot.end()) continue;
        for (std::uint32_t role : listed->second) {
            // An index past the catalogue names no role.
            if (role < familiarity_.size())
                familiarity_[role] = std::max(familiarity_[role], position.familiarity);
        }
    }

    std::optional<Candidate> best_ip;
    std::optional<Candidate> best_oop;
    for (std::size_t r = 0; r < catalog_.roles.size(); ++r) {
        const RolePayload& role = catalog_.roles[r];
        // A goalkeeper plays only goalkeeper roles and an outfield player only outfield ones; a player
        // with both kinds of position, or none, is scored against every role.
        if (has_gk && !has_outfield && !role.gk) continue;
        if (has_outfield && !has_gk && role.gk) continue;
        const std::int64_t familiarity = familiarity_[r];
        const auto& weights = index_.roles[r];
        // Skips roles the player cannot reach, and roles without weight, which would divide by
        // zero.
        if (familiarity < 2 || weights.denominator <= 0) continue;

        // With weights 3 and -1 and attributes 15 and 10 the sum is 35, so attr is 3500 / 80 =
        // 43.75; familiarity 9 halves it to a pct of 21.88. The attributes are indexed unchecked
        // and must cover every index in the pairs.
        std::int64_t sum = 0;
        for (const auto& [attribute, weight] : weights.pairs)
            sum += static_cast<std::int64_t>(weight) * attributes[attribute];
        double attr = static_cast<double>(sum) * 100.0 / static_cast<double>(weights.denominator);
        attr = std::min(round_percentage(std::max(attr, 0.0)), 100.0);
        const double pct = std::min(round_percentage(familiarity_factor(familiarity) * attr), 100.0);
        Candidate candidate{pct, attr, &role.id};

        if (role.phase == "IP") {
            // On equal pct the smaller id wins when both ids are present; otherwise the role
            // earlier in the catalogue stays.
            if (!best_ip || pct > best_ip->pct ||
                (pct == best_ip->pct && !best_ip->id->empty() && !role.id.empty() && role.id < *best_ip->id))
                best_ip = candidate;
        } else if (!best_oop || pct > best_oop->pct) {
            // Ties need no rule here, because only the percentage is reported for this side.
            best_oop = candidate;
        }
    }

    TopRoleValues values;
    if (best_ip) {
        values.top_ip_pct = best_ip->pct;
        values.top_ip_attr_pct = best_ip->attr;
        if (!best_ip->id->empty()) values.top_ip_role = *best_ip->id;
    }
    if (best_oop) values.top_oop_pct = best_oop->pct;
    return values;
}

} // namespace tessary::db

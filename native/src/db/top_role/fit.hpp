#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "db/top_role/catalog.hpp"

// The role-fit rules by which the save's players are ranked: a player's best in- and out-of-possession role
// fit from his attributes and positions, and the projection of a fit with his age and potential. The page
// shows fits by the same rules, so a list sorted by the stored figures agrees with what it shows.
namespace tessary::db {

// A percentage rounded to two decimals, half away from zero.
double round_percentage(double value);

// The share of a role's fit a player keeps at a position of this familiarity: all of it from 18 on.
double familiarity_factor(std::int64_t familiarity);

// The projection of a present fit with the player's age, current and potential ability (0 when unknown);
// nothing for no fit.
std::optional<double> project_role_fit(std::optional<double> current, std::int64_t age, std::int64_t ca,
                                       std::int64_t pa);

// Hashing of attribute keys that looks a key up by view, without building a string per row.
struct AttributeKeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
};

// The catalogue resolved once per run: every weighted attribute key to an index (in order of first
// appearance over the roles and their weights) and each role's (index, weight) pairs with its denominator,
// 20 times the sum of its absolute weights.
struct RoleWeightIndex {
    struct Role {
        std::vector<std::pair<std::size_t, std::int32_t>> pairs;
        std::int64_t denominator = 0;
    };
    std::unordered_map<std::string, std::size_t, AttributeKeyHash, std::equal_to<>> attribute_index;
    std::vector<Role> roles;

    static RoleWeightIndex build(const TopRoleCatalog& catalog);
    std::size_t attribute_count() const noexcept { return attribute_index.size(); }
    // The index of an attribute key, or nothing when no role weighs it.
    std::optional<std::size_t> find(std::string_view key) const;
};

// A position a player can play (familiarity 2 or more).
struct PlayerPosition {
    std::string slot;
    std::int64_t familiarity = 0;
};

// The six stored figures of a player; nothing where a figure is absent.
struct TopRoleValues {
    std::optional<double> top_ip_pct;
    std::optional<double> top_oop_pct;
    std::optional<double> top_ip_proj_pct;
    std::optional<double> top_oop_proj_pct;
    std::optional<double> top_ip_attr_pct;
    std::optional<std::string> top_ip_role;
    bool operator==(const TopRoleValues&) const = default;
};

// Scores a player's roles: the role indexes each slot of the catalogue can play, resolved once per run so
// that the familiarity of every role follows from a player's positions.
class TopRoleScorer {
public:
    TopRoleScorer(const TopRoleCatalog& catalog, const RoleWeightIndex& index);

    // The best in- and out-of-possession fits of a player (attributes by index of the weight index, 0 for
    // keys he has no value for), without their projections.
    TopRoleValues score_top_roles(std::span<const PlayerPosition> positions,
                                  std::span<const std::int64_t> attributes);

private:
    const TopRoleCatalog& catalog_;
    const RoleWeightIndex& index_;
    // Per role the highest familiarity through which the current player reaches it.
    std::vector<std::int64_t> familiarity_;
};

} // namespace tessary::db

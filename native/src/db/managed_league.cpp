/*
 * Picks the managed club's main competition by grouping the club's players by
 * `native_competition_id` and taking the largest group. Both queries join `league`, so players
 * whose competition has no row there are not counted. The two can settle on different
 * competitions: if 12 players are in a league without a reputation and 10 in one that has it, the
 * reputation comes from the second, but tier and nation from the first.
 */
#include "db/managed_league.hpp"

#include <limits>

#include <fmt/format.h>

#include "db/column_values.hpp"
#include "db/save_meta.hpp"

namespace tessary::db {

std::optional<std::int64_t> managed_league_reputation(Connection& connection) {
    static const std::string sql = fmt::format(
        "SELECT l.reputation FROM player p JOIN league l ON l.id = p.native_competition_id "
        "WHERE p.native_club_id = (SELECT managed_club_id FROM save_meta {}) AND l.reputation IS NOT NULL "
        "GROUP BY p.native_competition_id ORDER BY COUNT(*) DESC LIMIT 1",
        NEWEST_SAVE_META_ROW);
    auto statement = connection.prepare_cached(sql);
    if (!statement) return std::nullopt;
    auto row = statement->step();
    if (!row || !*row) return std::nullopt;
    auto reputation = optional_integer_column(*statement, 0);
    if (!reputation) return std::nullopt;
    return *reputation;
}

LeagueTierNation managed_league_tier_nation(Connection& connection) {
    static const std::string sql = fmt::format(
        "SELECT l.tier, l.nation_id FROM player p JOIN league l ON l.id = p.native_competition_id "
        "WHERE p.native_club_id = (SELECT managed_club_id FROM save_meta {}) "
        "GROUP BY p.native_competition_id ORDER BY COUNT(*) DESC LIMIT 1",
        NEWEST_SAVE_META_ROW);
    auto statement = connection.prepare_cached(sql);
    if (!statement) return {};
    auto row = statement->step();
    if (!row || !*row) return {};
    auto tier = optional_integer_column(*statement, 0);
    auto nation = optional_integer_column(*statement, 1);
    // An empty outer optional discards the whole result. An empty inner one leaves just its own
    // field absent, so a nation can be returned without a tier.
    if (!tier || !nation) return {};
    // A tier that does not fit 32 bits discards the nation as well.
    if (*tier && (**tier < std::numeric_limits<std::int32_t>::min() ||
                  **tier > std::numeric_limits<std::int32_t>::max()))
        return {};
    LeagueTierNation result;
    if (*tier) result.tier = static_cast<std::int32_t>(**tier);
    result.nation_id = *nation;
    return result;
}

} // namespace tessary::db

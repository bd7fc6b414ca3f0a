/*
 * Derives ranking figures for rows that are already stored: tiers are computed in SQL from the
 * league table alone, while national-team reputations are looked up in memory for the nations the
 * players mention. Both only update, so the league and nation rows must be written beforehand.
 */
#include "reader/ingest/league_tiers.hpp"

#include <string_view>

#include "reader/reputation_scans.hpp"

namespace tessary::reader {

namespace {

constexpr std::string_view SQL_CLEAR_TIERS = "UPDATE league SET tier = NULL";
// Leagues 9, 4 and 7 of one nation with reputations 150, 120 and 120 get tiers 1, 2 and 3;
// ROW_NUMBER never gives two leagues of a nation the same tier.
constexpr std::string_view SQL_RANK_TIERS =
    "UPDATE league SET tier = r.rk FROM ("
    "SELECT id, ROW_NUMBER() OVER (PARTITION BY nation_id ORDER BY reputation DESC, id) AS rk "
    "FROM league WHERE nation_id IS NOT NULL AND reputation IS NOT NULL AND reputation > 0"
    ") r WHERE league.id = r.id";
constexpr std::string_view SQL_NATION_REPUTATION = "UPDATE nation SET reputation = ?2 WHERE id = ?1";

} // namespace

void recompute_league_tiers(db::Connection& connection) {
    // Ranking over tiers that were not cleared would leave old ones on leagues that no longer
    // qualify.
    if (!connection.execute(SQL_CLEAR_TIERS)) return;
    (void)connection.execute(SQL_RANK_TIERS);
}

std::unordered_set<std::uint32_t> mentioned_nations(const std::vector<NativePlayer>& players) {
    std::unordered_set<std::uint32_t> nations;
    for (const auto& player : players) {
        if (player.nation_id != 0) nations.insert(player.nation_id);
        if (player.competition_nation_id) nations.insert(*player.competition_nation_id);
    }
    return nations;
}

VoidResult write_national_team_reputations(db::Connection& connection, const MemorySource& memory,
                                           const std::vector<NativePlayer>& players) {
    auto reputations = scan_national_team_reputations(memory, mentioned_nations(players));
    auto statement = TRY(connection.prepare(SQL_NATION_REPUTATION));
    for (const auto& [nation, reputation] : reputations) {
        // Resetting at the top also covers a previous round whose bind or write failed.
        statement.reset();
        if (statement.bind_all(nation, reputation)) (void)statement.execute();
    }
    return {};
}

} // namespace tessary::reader

/*
 * Fills the reference tables from several sources inside one transaction. Rows for nations,
 * leagues and clubs are written first, and the steps that rank, link or complete them follow,
 * since these work on stored rows. Writes of single names are best effort and their errors are
 * dropped, while an error from a step wrapped in TRY leaves before the commit and undoes the whole
 * run. The public entry differs from its sibling only in asking a lookup for the harvest folder.
 */
#include "reader/ingest/names.hpp"

#include <filesystem>
#include <map>
#include <string_view>
#include <unordered_set>

#include <fmt/format.h>

#include "db/transaction.hpp"
#include "db/writers/reference_upserts.hpp"
#include "reader/ingest/agreement.hpp"
#include "reader/ingest/club_profiles.hpp"
#include "reader/ingest/harvest.hpp"
#include "reader/ingest/league_tiers.hpp"

namespace tessary::reader {

namespace {

// OR IGNORE keeps a nation's stored name; the placeholder lands only where there is no row yet.
constexpr std::string_view SQL_PLACEHOLDER_NATION = "INSERT OR IGNORE INTO nation (id, name) VALUES (?1, ?2)";
// On a conflict only the parent changes, so the name bound here serves new rows alone and a known
// club keeps its own.
constexpr std::string_view SQL_SENIOR_CLUB =
    "INSERT INTO club (id, name, parent_club_id) VALUES (?1, ?2, ?3) "
    "ON CONFLICT(id) DO UPDATE SET parent_club_id = excluded.parent_club_id";

// What the players of one competition say about it.
struct CompetitionSummary {
    std::optional<std::string> name; // the smallest non-empty name, byte order
    Agreement<std::uint32_t> nation_id;
    Agreement<std::string> nation_name;
    Agreement<std::uint16_t> reputation;
};

void apply_harvest(db::Connection& connection, const std::optional<std::string>& folder) {
    // Without a folder no harvest file is looked for and the run goes on with the other sources.
    if (!folder) return;
    std::filesystem::path base(*folder);
    // The result is left alone: a harvest that stopped early still leaves what it wrote before.
    (void)apply_reference_harvest(connection, (base / CLUB_HARVEST_FILE).string(),
                                  (base / COMPETITION_HARVEST_FILE).string());
}

void write_player_nations(db::Connection& connection, const std::vector<NativePlayer>& players) {
    std::unordered_set<std::uint32_t> seen;
    for (const auto& player : players) {
        // This test comes before the nation is marked as seen; otherwise a player without a nation
        // name would use up the nation's turn and a later player's name would be lost.
        if (!player.nation_name || player.nation_id == 0 || player.nation_name->empty()) continue;
        // The first player with a usable name supplies all the fields of the nation's row.
        if (!seen.insert(player.nation_id).second) continue;
        (void)db::upsert_nation(connection, db::NationRow{.id = player.nation_id,
                                                          .name = *player.nation_name,
                                                          .code3 = player.nation_code,
                                                          .adjective = player.nation_adjective,
                                                          .short_name = player.nation_short_name});
    }
}

void write_competitions(db::Connection& connection, const std::vector<NativePlayer>& players) {
    // Everything is gathered before anything is written, as one competition's players may be
    // spread over the whole list. The ordered map then writes by ascending id.
    std::map<std::uint32_t, CompetitionSummary> competitions;
    for (const auto& player : players) {
        if (!player.competition_id) continue;
        auto& summary = competitions[*player.competition_id];
        // Taking the smallest name makes the result independent of player order: of "Premier
        // League" and "Premier Division", the second is kept whichever comes first.
        if (player.competition_name && !player.competition_name->empty() &&
            (!summary.name || *player.competition_name < *summary.name))
            summary.name = player.competition_name;
        summary.nation_id.fold(player.competition_nation_id);
        // Empty nation names are kept out of the fold, whereas the id and the reputation are
        // folded for every player of the competition.
        if (player.competition_nation_name && !player.competition_nation_name->empty())
            summary.nation_name.fold(*player.competition_nation_name);
        summary.reputation.fold(player.competition_reputation);
    }
    for (const auto& [id, summary] : competitions) {
        // A competition that no player names is skipped entirely, its nation included.
        if (!summary.name) continue;
        const auto& nation = summary.nation_id.value();
        // The nation is written ahead of the league that refers to it. With id 44 and no settled
        // name, the row becomes "Nation #44" unless nation 44 is already stored.
        if (nation) {
            if (const auto& nation_name = summary.nation_name.value())
                (void)db::upsert_nation(connection, db::NationRow{.id = *nation, .name = *nation_name});
            else
                (void)connection.execute(SQL_PLACEHOLDER_NATION, *nation, fmt::format("Nation #{}", *nation));
        }
        // Stays empty when the players settle on no reputation, so the league row is given no
        // value instead of a 0.
        std::optional<std::int32_t> reputation;
        if (summary.reputation.value()) reputation = *summary.reputation.value();
        std::optional<std::int64_t> league_nation;
        if (nation) league_nation = *nation;
        (void)db::upsert_league(connection, db::LeagueRow{.id = id,
                                                          .name = *summary.name,
                                                          .nation_id = league_nation,
                                                          .reputation = reputation});
    }
}

ClubNameMap write_club_names(db::Connection& connection, const ClubNameMap& names) {
    ClubNameMap applied;
    for (const auto& [id, name] : names) {
        // Id 0 and empty names reach neither the table nor the returned map.
        if (id == 0 || name.empty()) continue;
        (void)db::upsert_club(connection, db::ClubRow{.id = id, .name = name});
        applied.emplace(id, name);
    }
    return applied;
}

VoidResult write_senior_clubs(db::Connection& connection, const std::vector<NativePlayer>& players) {
    auto statement = TRY(connection.prepare(SQL_SENIOR_CLUB));
    std::unordered_set<std::uint32_t> seen;
    for (const auto& player : players) {
        // A club listed as its own parent has no senior club above it, so no link is written.
        if (!player.club_id || !player.parent_club_id || *player.club_id == *player.parent_club_id) continue;
        // The first player who carries a link for a club decides its parent; later ones are
        // ignored.
        if (!seen.insert(*player.club_id).second) continue;
        if (statement.bind_all(*player.club_id, fmt::format("Club #{}", *player.club_id),
                               *player.parent_club_id))
            (void)statement.execute();
        // Reset even when the bind failed, so that the next club starts with a fresh statement.
        statement.reset();
    }
    return {};
}

} // namespace

Result<ClubNameMap> resolve_and_write_names_with_harvest(db::Connection& connection,
                                                         const MemorySource& memory,
                                                         const std::vector<NativePlayer>& players,
                                                         std::optional<ClubNameMap> club_names,
                                                         const std::optional<std::string>& harvest_folder) {
    auto transaction = TRY(db::Transaction::begin(connection));
    // These steps rely on each other's rows. Tiers are ranked from the nation and reputation that
    // the competitions just stored, and national-team reputations only update nations that exist
    // by then.
    apply_harvest(connection, harvest_folder);
    write_player_nations(connection, players);
    write_competitions(connection, players);
    recompute_league_tiers(connection);
    // A map handed in by the caller, even an empty one, replaces the memory scan.
    if (!club_names) club_names = scan_club_names(memory);
    ClubNameMap applied = write_club_names(connection, *club_names);
    // Following the club names, "Club #12" is inserted only if neither an earlier run nor this one
    // has stored club 12.
    TRY_VOID(write_senior_clubs(connection, players));
    TRY_VOID(write_club_profiles(connection, players));
    TRY(link_affiliate_clubs(connection, players));
    TRY_VOID(write_league_membership(connection, players));
    inherit_from_senior_clubs(connection);
    TRY_VOID(write_national_team_reputations(connection, memory, players));
    // A failed COMMIT that leaves the transaction open is rolled back when `transaction` goes.
    TRY_VOID(transaction.commit());
    return applied;
}

Result<ClubNameMap> resolve_and_write_names(db::Connection& connection, const MemorySource& memory,
                                            const std::vector<NativePlayer>& players,
                                            std::optional<ClubNameMap> club_names,
                                            const HarvestFolderLookup& harvest_folder) {
    // The lookup is called before the transaction begins. It must hold a function, since calling
    // an empty std::function throws.
    return resolve_and_write_names_with_harvest(connection, memory, players, std::move(club_names),
                                                harvest_folder());
}

} // namespace tessary::reader

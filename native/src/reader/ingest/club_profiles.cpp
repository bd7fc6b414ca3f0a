/*
 * Fills in club rows from the players of one read. Each pass but the last gathers what the players
 * report into containers keyed by club id, then runs one prepared statement per club or per
 * affiliate pair; the last pass works on the table alone. The passes feed each other through the
 * club table: linking tests the ownership type that the profile pass writes, and inheriting
 * follows the senior club that linking writes. Inheriting also has to come after the membership
 * pass, which overwrites league_id even with null and would wipe an inherited league.
 */
#include "reader/ingest/club_profiles.hpp"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "logging/log.hpp"
#include "reader/ingest/agreement.hpp"
#include "reader/log_targets.hpp"

namespace tessary::reader {

namespace {

// The name is absent from the update list, so a generated name lands only in a new row and never
// replaces a stored one. Figures are overwritten even by null, while stadium name and capacity
// keep the stored value when the read has none.
constexpr std::string_view SQL_CLUB_PROFILE =
    "INSERT INTO club (id, name, balance, transfer_budget, wage_budget, max_wage, corporate_facilities, "
    "year_founded, season_ticket_holders, training_facilities, youth_facilities, youth_coaching, "
    "youth_recruitment, club_morale, youth_importance, ownership_type, stadium_name, stadium_capacity, "
    "wage_bill, transfer_revenue_pct) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20) "
    "ON CONFLICT(id) DO UPDATE SET balance=excluded.balance, transfer_budget=excluded.transfer_budget, "
    "wage_budget=excluded.wage_budget, max_wage=excluded.max_wage, "
    "corporate_facilities=excluded.corporate_facilities, year_founded=excluded.year_founded, "
    "season_ticket_holders=excluded.season_ticket_holders, training_facilities=excluded.training_facilities, "
    "youth_facilities=excluded.youth_facilities, youth_coaching=excluded.youth_coaching, "
    "youth_recruitment=excluded.youth_recruitment, club_morale=excluded.club_morale, "
    "youth_importance=excluded.youth_importance, ownership_type=excluded.ownership_type, "
    "stadium_name=COALESCE(excluded.stadium_name, club.stadium_name), "
    "stadium_capacity=COALESCE(excluded.stadium_capacity, club.stadium_capacity), "
    "wage_bill=excluded.wage_bill, transfer_revenue_pct=excluded.transfer_revenue_pct";

// The null test lets the first link win, and a null ownership type fails the test for 0 just as
// another type does.
constexpr std::string_view SQL_LINK_AFFILIATE =
    "UPDATE club SET parent_club_id = ?1 WHERE id = ?2 AND parent_club_id IS NULL AND ownership_type = 0";

// The league is set as given, null included, while a null nation leaves the stored one. A club
// without a row is left out, since this updates and never inserts.
constexpr std::string_view SQL_CLUB_MEMBERSHIP =
    "UPDATE club SET league_id = ?2, nation_id = COALESCE(?3, nation_id) WHERE id = ?1";

// COALESCE tries the club's own value first, so only the missing half is filled. If the senior
// club has no row or lacks the value too, the subselect gives null and the field stays empty.
constexpr std::string_view SQL_INHERIT_FROM_SENIOR =
    "UPDATE club SET league_id = COALESCE(league_id, (SELECT pc.league_id FROM club pc WHERE pc.id = "
    "club.parent_club_id)), nation_id = COALESCE(nation_id, (SELECT pc.nation_id FROM club pc WHERE pc.id = "
    "club.parent_club_id)) WHERE parent_club_id IS NOT NULL AND parent_club_id <> id AND (league_id IS NULL "
    "OR "
    "nation_id IS NULL)";

// Brings a reported number to the 64-bit type the summaries hold; a missing one stays missing, so
// it takes no part in the fold.
template <class T> std::optional<std::int64_t> widen(const std::optional<T>& value) {
    if (!value) return std::nullopt;
    return static_cast<std::int64_t>(*value);
}

// The agreed figures of one club, in the column order of the profile statement.
struct ProfileSummary {
    // Every field settles on its own: balances 5, 5 and 7 leave the balance empty, and a later 5
    // does not bring it back, yet the wage budget of the same reports can still stand.
    Agreement<std::int64_t> balance, transfer_budget, wage_budget, max_wage, corporate_facilities,
        year_founded, season_ticket_holders, training_facilities, youth_facilities, youth_coaching,
        youth_recruitment, club_morale, youth_importance, ownership_type;
    Agreement<std::string> stadium_name;
    Agreement<std::int64_t> stadium_capacity, wage_bill, transfer_revenue_pct;

    void fold(const NativeClubProfile& p) {
        balance.fold(p.balance);
        transfer_budget.fold(p.transfer_budget);
        wage_budget.fold(p.wage_budget);
        max_wage.fold(p.max_wage);
        corporate_facilities.fold(widen(p.corporate_facilities));
        year_founded.fold(widen(p.year_founded));
        season_ticket_holders.fold(widen(p.season_ticket_holders));
        training_facilities.fold(widen(p.training_facilities));
        youth_facilities.fold(widen(p.youth_facilities));
        youth_coaching.fold(widen(p.youth_coaching));
        youth_recruitment.fold(widen(p.youth_recruitment));
        club_morale.fold(widen(p.club_morale));
        youth_importance.fold(widen(p.youth_importance));
        ownership_type.fold(widen(p.ownership_type));
        stadium_name.fold(p.stadium_name);
        stadium_capacity.fold(widen(p.stadium_capacity));
        wage_bill.fold(p.wage_bill);
        transfer_revenue_pct.fold(widen(p.transfer_revenue_pct));
    }
};

} // namespace

VoidResult write_club_profiles(db::Connection& connection, const std::vector<NativePlayer>& players) {
    std::map<std::uint32_t, ProfileSummary> summaries;
    // Players can share one profile object, and folding it again would change nothing, so the pair
    // only saves work. The club id is part of the key because an object seen under two clubs must
    // count for both.
    std::set<std::pair<std::uint32_t, const NativeClubProfile*>> folded;
    for (const auto& player : players) {
        if (!player.club_id || !player.club_profile) continue;
        if (!folded.emplace(*player.club_id, player.club_profile.get()).second) continue;
        summaries[*player.club_id].fold(*player.club_profile);
    }
    auto statement = TRY(connection.prepare(SQL_CLUB_PROFILE));
    for (const auto& [club, s] : summaries) {
        // Arguments are bound by position and must keep the order of ?1 to ?20 in the statement.
        // Club 7 gets the name "Club #7" if it has no row yet.
        auto bound = statement.bind_all(
            club, fmt::format("Club #{}", club), s.balance.value(), s.transfer_budget.value(),
            s.wage_budget.value(), s.max_wage.value(), s.corporate_facilities.value(), s.year_founded.value(),
            s.season_ticket_holders.value(), s.training_facilities.value(), s.youth_facilities.value(),
            s.youth_coaching.value(), s.youth_recruitment.value(), s.club_morale.value(),
            s.youth_importance.value(), s.ownership_type.value(), s.stadium_name.value(),
            s.stadium_capacity.value(), s.wage_bill.value(), s.transfer_revenue_pct.value());
        // A club that fails to bind or execute is passed over, and the reset runs either way
        // before the next club.
        if (bound) (void)statement.execute();
        statement.reset();
    }
    return {};
}

Result<std::int64_t> link_affiliate_clubs(db::Connection& connection,
                                          const std::vector<NativePlayer>& players) {
    // Merges the lists of all of a club's players, so each pair is tried once. Both containers are
    // ordered: if clubs 10 and 20 both list 30, club 10 links it first and the update for 20 finds
    // a senior club already set.
    std::map<std::uint32_t, std::set<std::uint32_t>> affiliates;
    for (const auto& player : players) {
        if (!player.club_id || !player.club_profile || player.club_profile->related_club_ids.empty())
            continue;
        auto& listed = affiliates[*player.club_id];
        listed.insert(player.club_profile->related_club_ids.begin(),
                      player.club_profile->related_club_ids.end());
    }
    if (affiliates.empty()) return 0;
    auto statement = TRY(connection.prepare(SQL_LINK_AFFILIATE));
    std::int64_t linked = 0;
    for (const auto& [club, listed] : affiliates) {
        for (auto affiliate : listed) {
            // A club that lists itself must not become its own senior club.
            if (affiliate == club) continue;
            TRY_VOID(statement.bind_all(club, affiliate));
            linked += TRY(statement.execute());
        }
    }
    if (linked != 0)
        log::info(INGEST_LOG_TARGET,
                  "load_game: linked {} reserve-affiliate club(s) to their senior club via the "
                  "ownership_type-gated "
                  "affiliate list (Task 14 / A2, report b33)",
                  linked);
    return linked;
}

VoidResult write_league_membership(db::Connection& connection, const std::vector<NativePlayer>& players) {
    // Counts players per club and, within it, per competition.
    std::unordered_map<std::uint32_t, std::unordered_map<std::uint32_t, std::uint64_t>> tallies;
    std::unordered_map<std::uint32_t, std::optional<std::uint32_t>> competition_nation;
    for (const auto& player : players) {
        if (!player.competition_id) continue;
        auto& nation = competition_nation[*player.competition_id];
        // The first player who names a nation settles it for the competition, and players without
        // a club count here too.
        if (!nation && player.competition_nation_id) nation = player.competition_nation_id;
        if (player.club_id) ++tallies[*player.club_id][*player.competition_id];
    }
    auto statement = TRY(connection.prepare(SQL_CLUB_MEMBERSHIP));
    std::set<std::uint32_t> written;
    for (const auto& player : players) {
        // Each club is written once, when its first player comes up.
        if (!player.club_id || !written.insert(*player.club_id).second) continue;
        std::optional<std::uint32_t> league, nation;
        if (auto found = tallies.find(*player.club_id); found != tallies.end()) {
            // With counts of 3 for competition 12, 3 for 9 and 1 for 40, the result is 9 in
            // whatever order the hash map yields them.
            std::uint64_t best = 0;
            for (const auto& [competition, count] : found->second) {
                // Of competitions with the same count, the lowest id, so a tie always settles the same way.
                if (count > best || (count == best && league && competition < *league)) {
                    best = count;
                    league = competition;
                }
            }
            // The league is set here: a tally entry exists only once it has been counted, so the
            // first one seen beats 0.
            nation = competition_nation[*league];
        }
        if (statement.bind_all(*player.club_id, league, nation)) (void)statement.execute();
        statement.reset();
    }
    return {};
}

void inherit_from_senior_clubs(db::Connection& connection) {
    (void)connection.execute(SQL_INHERIT_FROM_SENIOR);
}

} // namespace tessary::reader

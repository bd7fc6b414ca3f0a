/*
 * Fills in the fields of player list rows that come from other tables, changing the rows in place
 * and never adding, removing or reordering them. Most loaders work in two passes: a batched query
 * gathers values into a map keyed by uid or club id, then a loop over the rows copies them across.
 * load_row_side_data runs the main loaders in a fixed order, while EU status and the two kinds of
 * stored verdict are attached by separate calls. The reach verdicts are not stored but worked out
 * by within_reach_verdict from the row and the managed club's figures.
 */
#include "db/queries/side_data.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "db/column_values.hpp"
#include "db/managed_league.hpp"
#include "db/managed_reach.hpp"
#include "db/sqlite_error.hpp"
#include "interest27/stored_verdict.hpp"

namespace tessary::db::queries {

namespace {

// Runs `head` + "(?,?,...)" + `tail` per batch of ids, handing every result row to `merge`.
template <class Merge>
VoidResult for_each_batch(Connection& connection, std::string_view head, std::string_view tail,
                          std::span<const std::int64_t> ids, Merge&& merge) {
    // Empty ids run no SQL at all. Full batches share one SQL text, so the cached statement can
    // serve them again; only a shorter last batch needs another. An ORDER BY or GROUP BY in the
    // tail works within one batch, not across the whole list.
    for (std::size_t start = 0; start < ids.size(); start += SIDE_BATCH) {
        auto batch = ids.subspan(start, std::min(SIDE_BATCH, ids.size() - start));
        std::string sql(head);
        // n ids take n marks, n - 1 commas and the closing bracket, which is 2n characters: three
        // ids give "?,?,?)", six characters. The head must therefore end with the opening bracket.
        sql.reserve(head.size() + batch.size() * 2 + tail.size() + 1);
        for (std::size_t i = 0; i < batch.size(); ++i) {
            if (i > 0) sql += ',';
            sql += '?';
        }
        sql += ')';
        sql += tail;
        auto statement = TRY(connection.prepare_cached(sql));
        // SQLite numbers parameters from 1, while the batch index starts at 0.
        for (std::size_t i = 0; i < batch.size(); ++i)
            TRY_VOID(statement.bind_int64(static_cast<int>(i) + 1, batch[i]));
        while (TRY(statement.step()))
            TRY_VOID(merge(statement));
    }
    return {};
}

// Keeps row order and repeats.
std::vector<std::int64_t> uids_of(std::span<const PlayerListRow> rows) {
    std::vector<std::int64_t> uids;
    uids.reserve(rows.size());
    for (const auto& row : rows)
        uids.push_back(row.uid);
    return uids;
}

// The parts are only views, so the strings behind them must outlive the call. No parts give an
// empty string.
std::string join(const std::vector<std::string_view>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += ',';
        out += parts[i];
    }
    return out;
}

// Squad statuses that allow a second tier of drop: Fringe Player, Emergency Backup, Backup, Surplus.
bool relaxed_status(std::int64_t code) {
    return code == 7 || code == 9 || code == 20 || code == 22;
}
// For a loan also: Squad Player, Impact Sub, Breakthrough and Future Prospect, Youngster, Cup Goalkeeper.
bool relaxed_loan_status(std::int64_t code) {
    return code == 4 || code == 5 || code == 10 || code == 11 || code == 13 || code == 16;
}

// The reasons a transfer check gives with an "unknown" answer; anything else stored reads "notRead".
constexpr std::array<std::string_view, 6> INTEREST_REASONS = {"gates",   "notCovered", "borderline",
                                                              "notRead", "context",    "between"};

} // namespace

// Gives the place of a slot from goalkeeper to striker: GK is 0, DC is 2, ST is 13. The match is
// exact, and any other text gets 14, so it sorts after every known slot.
int position_sort_key(std::string_view slot) {
    static constexpr std::array<std::string_view, 14> ORDER{"GK", "DR", "DC", "DL",  "WBR", "DM",  "WBL",
                                                            "MR", "MC", "ML", "AMR", "AMC", "AML", "ST"};
    for (std::size_t i = 0; i < ORDER.size(); ++i)
        if (ORDER[i] == slot) return static_cast<int>(i);
    return 14;
}

// Runs a chain of tests and returns at the first that fails. A test whose inputs are missing is
// skipped, so a player about whom nothing is known ends as REALISTIC. Only a missing managed
// reputation gives no verdict, since most tests measure against it. The percentages are kept in
// whole numbers by multiplying both sides.
std::optional<std::string_view> within_reach_verdict(const ReachInputs& in, ReachKind kind) {
    if (!in.managed_rep) return std::nullopt;
    // Reputations below 2 count as 1, so zero or negative values cannot upset the products below.
    const std::int64_t s = *in.managed_rep < 2 ? 1 : *in.managed_rep;
    for (const auto& p : {in.reputation_world, in.reputation_current}) {
        // Compares distances from 10,000: the player is out when the managed club's distance is
        // more than 1.5 times his. With s = 4000 the distance is 6000, so 6000 still passes and
        // 6001 does not. Near the top the second condition matters: with s = 9900, a player at
        // 9950 meets the first but is not 100 points above, so he passes. Either reputation can
        // rule him out alone.
        if (p && 100 * (10'000 - s) > 150 * (10'000 - *p) && *p >= s + 100) return NOT_CONSIDERED;
    }
    // The club may stand up to 10 percent above the managed one for a transfer and 30 percent for
    // a loan: with s = 4000, up to 4400 and 5200.
    const std::int64_t k = kind == ReachKind::Transfer ? 110 : 130;
    if (in.club_rep && 100 * *in.club_rep > k * s) return NOT_CONSIDERED;
    // Tiers are compared only within one nation. A larger number is a lower league, so the
    // difference is how many levels the player would drop: from tier 1 to a managed tier 3 is 2,
    // refused unless his playing time allows a second level.
    if (in.tier && in.nation && in.managed_tier && in.managed_nation && *in.nation == *in.managed_nation) {
        std::int64_t drop = 1;
        if (in.playing_time && *in.playing_time <= 22) {
            if (relaxed_status(*in.playing_time)) drop = 2;
            // The loan list only adds to the transfer list; the codes above already allow two
            // levels for both kinds.
            if (kind == ReachKind::Loan && relaxed_loan_status(*in.playing_time)) drop = 2;
        }
        if (*in.managed_tier - *in.tier > drop) return NOT_CONSIDERED;
    } else if (kind == ReachKind::Transfer && in.league_rep) {
        // Reached when the tiers cannot be compared, so league reputation stands in, for transfers
        // only. The managed club's own reputation replaces a missing league figure. With b = 5000,
        // a league at 6000 passes and 6001 does not.
        std::int64_t b = in.managed_league_rep ? *in.managed_league_rep : *in.managed_rep;
        if (b < 2) b = 1;
        if (100 * *in.league_rep > 120 * b) return NOT_CONSIDERED;
    }
    if (kind == ReachKind::Transfer) {
        // Value counts only for a player with a club, and the not-for-sale marker is skipped
        // because it is no real price. A value or wage equal to its cap still passes.
        if (in.has_club && in.value && in.value_cap && *in.value > *in.value_cap && *in.value > 0 &&
            *in.value != NOT_FOR_SALE_VALUE)
            return NOT_CONSIDERED;
        if (in.wage && in.wage_cap && *in.wage > 0 && *in.wage > *in.wage_cap) return NOT_CONSIDERED;
    }
    return REALISTIC;
}

VoidResult load_positions_for(Connection& connection, std::span<PlayerListRow> rows) {
    if (rows.empty()) return {};
    std::unordered_map<std::int64_t, std::vector<std::pair<std::string, std::int32_t>>> found;
    auto uids = uids_of(rows);
    // Slots with a familiarity below 2 never reach the row.
    TRY_VOID(for_each_batch(
        connection, "SELECT uid, slot, familiarity FROM player_position WHERE familiarity >= 2 AND uid IN (",
        " ORDER BY uid, slot", uids, [&](const Statement& statement) -> VoidResult {
            auto uid = TRY(integer_column(statement, 0));
            auto slot = TRY(text_column(statement, 1));
            auto familiarity = TRY(int32_column(statement, 2));
            found[uid].emplace_back(std::move(slot), familiarity);
            return {};
        }));
    for (auto& row : rows) {
        auto entry = found.find(row.uid);
        if (entry == found.end()) continue;
        auto& positions = entry->second;
        // Highest familiarity first, ties in pitch order; slots unknown to position_sort_key keep
        // the query's alphabetical order because the sort is stable. ST 20, AMC 20, DL 12 and MC
        // 15 become "AMC,ST,MC,DL", and the natural list, from 15 up, becomes "AMC,ST,MC".
        std::stable_sort(positions.begin(), positions.end(), [](const auto& a, const auto& b) {
            if (a.second != b.second) return a.second > b.second;
            return position_sort_key(a.first) < position_sort_key(b.first);
        });
        std::vector<std::string_view> all;
        std::vector<std::string_view> natural;
        for (const auto& [slot, familiarity] : positions) {
            all.push_back(slot);
            if (familiarity >= 15) natural.push_back(slot);
        }
        row.positions_short = join(all);
        if (!natural.empty()) row.positions_natural_short = join(natural);
    }
    return {};
}

// Shows a player of a subsidiary club under its parent. Only one level is climbed, and the new id
// replaces the old one in the row, so a second run on the same rows could climb again.
VoidResult load_parent_clubs_for(Connection& connection, std::span<PlayerListRow> rows) {
    std::vector<std::int64_t> clubs;
    for (const auto& row : rows)
        if (row.club_id) clubs.push_back(*row.club_id);
    if (clubs.empty()) return {};
    std::unordered_map<std::int64_t, std::pair<std::int64_t, std::string>> parents;
    TRY_VOID(for_each_batch(
        connection,
        "SELECT c.id, c.parent_club_id, pc.name FROM club c JOIN club pc ON pc.id = c.parent_club_id "
        "WHERE c.parent_club_id IS NOT NULL AND pc.name IS NOT NULL AND pc.name NOT LIKE 'Club #%' AND c.id "
        "IN (",
        "", clubs, [&](const Statement& statement) -> VoidResult {
            auto id = TRY(integer_column(statement, 0));
            auto parent = TRY(integer_column(statement, 1));
            auto name = TRY(text_column(statement, 2));
            // Several rows may share a club, so its id can be queried in more than one batch;
            // assigning again just stores the same parent.
            parents.insert_or_assign(id, std::pair{parent, std::move(name)});
            return {};
        }));
    for (auto& row : rows) {
        if (!row.club_id) continue;
        auto parent = parents.find(*row.club_id);
        if (parent == parents.end()) continue;
        // Id, name and display name change together so that the row never mixes two clubs.
        row.club_id = parent->second.first;
        row.club_name = parent->second.second;
        row.club_display = parent->second.second;
    }
    return {};
}

// Copies stored reputation and injury data into the rows, then judges each row twice, as a
// transfer and as a loan. The rows are filled first because the verdicts read the reputations from
// them.
VoidResult load_reach_verdicts_for(Connection& connection, std::span<PlayerListRow> rows,
                                   std::optional<std::int64_t> managed_reputation) {
    if (rows.empty()) return {};
    struct Stored {
        std::optional<std::int64_t> world, current, club_rep;
        std::optional<std::int32_t> severity;
        std::optional<std::string> injury;
    };
    std::unordered_map<std::int64_t, Stored> stored;
    auto uids = uids_of(rows);
    TRY_VOID(for_each_batch(connection,
                            "SELECT p.uid, p.reputation_world, p.reputation_current, m.injury_severity, "
                            "m.injury_type, p.club_reputation FROM player p LEFT JOIN player_managed m ON "
                            "m.uid = p.uid WHERE p.uid IN (",
                            "", uids, [&](const Statement& statement) -> VoidResult {
                                auto uid = TRY(integer_column(statement, 0));
                                Stored values;
                                values.world = TRY(optional_integer_column(statement, 1));
                                values.current = TRY(optional_integer_column(statement, 2));
                                // A null severity must stay empty rather than be read as a number;
                                // LEFT JOIN gives null here for players without a player_managed
                                // row.
                                if (!statement.column_is_null(3))
                                    values.severity = TRY(int32_column(statement, 3));
                                values.injury = TRY(optional_text_column(statement, 4));
                                values.club_rep = TRY(optional_integer_column(statement, 5));
                                stored.insert_or_assign(uid, std::move(values));
                                return {};
                            }));
    // These figures belong to the managed side and are the same for every row, so they are read
    // once before the loop.
    const auto league_rep = managed_league_reputation(connection);
    const auto value_cap = managed_value_cap(connection);
    const auto wage_cap = managed_wage_cap(connection);
    const auto tier_nation = managed_league_tier_nation(connection);
    for (auto& row : rows) {
        if (auto found = stored.find(row.uid); found != stored.end()) {
            const Stored& values = found->second;
            row.reputation_current = values.current;
            row.injury_severity = values.severity;
            row.injury_type = values.injury;
            row.club_reputation = values.club_rep;
            // World reputation is overwritten only by a stored value, so one already in the row
            // survives a null. The four fields above are replaced even by null.
            if (values.world) row.reputation_world = values.world;
        }
        ReachInputs in{
            .managed_rep = managed_reputation,
            .managed_league_rep = league_rep,
            .managed_tier = tier_nation.tier,
            .managed_nation = tier_nation.nation_id,
            .reputation_world = row.reputation_world,
            .reputation_current = row.reputation_current,
            .has_club = row.club_id.has_value(),
            .value = row.value_native,
            .value_cap = value_cap,
            .wage = row.wage_native,
            .wage_cap = wage_cap,
            .playing_time = row.agreed_playing_time,
        };
        // When an owner club is set, all four club and league figures come from it. They switch as
        // a set: a missing owner figure stays missing and is not filled from the row's own club.
        if (row.owner_club_id) {
            in.club_rep = row.owner_club_reputation;
            in.league_rep = row.owner_league_reputation;
            in.tier = row.owner_league_tier;
            in.nation = row.owner_league_nation_id;
        } else {
            in.club_rep = row.club_reputation;
            in.league_rep = row.league_reputation;
            in.tier = row.league_tier;
            in.nation = row.league_nation_id;
        }
        auto transfer = within_reach_verdict(in, ReachKind::Transfer);
        // Cleared only after the transfer verdict, which needs them; a loan is judged without
        // regard to price or wage.
        in.value_cap.reset();
        in.wage_cap.reset();
        auto loan = within_reach_verdict(in, ReachKind::Loan);
        // Without a managed reputation both fields are emptied, which also clears any earlier
        // verdict in the row.
        row.transfer_realism = transfer ? std::optional<std::string>(*transfer) : std::nullopt;
        row.loan_realism = loan ? std::optional<std::string>(*loan) : std::nullopt;
    }
    return {};
}

VoidResult load_homegrown_for(Connection& connection, std::span<PlayerListRow> rows) {
    if (rows.empty()) return {};
    std::unordered_map<std::int64_t, std::vector<std::int64_t>> clubs;
    std::unordered_map<std::int64_t, std::vector<std::int64_t>> nations;
    auto uids = uids_of(rows);
    TRY_VOID(for_each_batch(connection, "SELECT uid, scope, entity_id FROM player_homegrown WHERE uid IN (",
                            " ORDER BY uid, scope, entity_id, hgty", uids,
                            [&](const Statement& statement) -> VoidResult {
                                auto uid = TRY(integer_column(statement, 0));
                                auto scope = TRY(text_column(statement, 1));
                                auto entity = TRY(integer_column(statement, 2));
                                // Any scope other than "nation" counts as a club.
                                auto& list = scope == "nation" ? nations[uid] : clubs[uid];
                                // The same entity can come back with different hgty values, but
                                // each id is listed once. The query's order leaves the ids
                                // ascending.
                                if (std::find(list.begin(), list.end(), entity) == list.end())
                                    list.push_back(entity);
                                return {};
                            }));
    for (auto& row : rows) {
        auto club = clubs.find(row.uid);
        // Assigned even when nothing was found, so lists left in the row from before are cleared.
        row.homegrown_club_ids = club == clubs.end() ? std::vector<std::int64_t>{} : club->second;
        auto nation = nations.find(row.uid);
        row.homegrown_nation_ids = nation == nations.end() ? std::vector<std::int64_t>{} : nation->second;
    }
    return {};
}

// When the probe fails or no reputation comes back, the loader still runs with an empty one: the
// rows then get their reputation and injury data but no verdicts.
VoidResult load_reach_context(Connection& connection, std::span<PlayerListRow> rows) {
    if (rows.empty()) return {};
    std::optional<std::int64_t> reputation;
    if (club_reputation_probe(connection)) {
        if (auto managed = managed_club_reputation(connection)) reputation = *managed;
    }
    return load_reach_verdicts_for(connection, rows, reputation);
}

// Reach runs after the parent clubs are set, yet takes from club_id only whether there is one,
// which that step does not change. An error stops the chain and leaves the fields already filled
// in place.
VoidResult load_row_side_data(Connection& connection, std::span<PlayerListRow> rows) {
    TRY_VOID(load_positions_for(connection, rows));
    TRY_VOID(load_parent_clubs_for(connection, rows));
    TRY_VOID(load_reach_context(connection, rows));
    return load_homegrown_for(connection, rows);
}

VoidResult load_eu_status(Connection& connection, std::span<PlayerListRow> rows) {
    if (rows.empty()) return {};
    std::unordered_map<std::int64_t, bool> eu;
    auto uids = uids_of(rows);
    // MAX makes one qualifying nationality enough: flags of 0 and 1 give 1. Rows with status
    // 'EligibleForNation' are left out, and so are null ones, because a comparison with null is
    // not true in SQL. A nation missing from the table counts as 0.
    TRY_VOID(for_each_batch(
        connection,
        "SELECT pn.uid, MAX(CASE WHEN nn.is_eu_member = 1 OR nn.is_eea_extra = 1 OR nn.counts_as_eu_default "
        "= 1 "
        "THEN 1 ELSE 0 END) AS is_eu FROM player_nationality pn LEFT JOIN nation nn ON nn.id = pn.nation_id "
        "WHERE pn.uid IN (",
        " AND pn.status <> 'EligibleForNation' GROUP BY pn.uid", uids,
        [&](const Statement& statement) -> VoidResult {
            auto uid = TRY(integer_column(statement, 0));
            eu.insert_or_assign(uid, TRY(integer_column(statement, 1)) != 0);
            return {};
        }));
    for (auto& row : rows) {
        auto found = eu.find(row.uid);
        // "Unknown" means that no counted nationality row exists, which is different from having
        // only nationalities outside the EU.
        row.eu_status = found == eu.end() ? "Unknown" : found->second ? "EU" : "Non-EU";
    }
    return {};
}

VoidResult attach_interest27_verdicts(Connection& connection, const interest27::ReadKey& key,
                                      std::span<PlayerListRow> rows) {
    auto uids = uids_of(rows);
    auto verdicts = TRY(interest27::load_interest_verdict(connection, key, uids));
    for (auto& row : rows) {
        auto found = verdicts.find(row.uid);
        // Rows without a stored verdict keep what they had.
        if (found == verdicts.end()) continue;
        const auto& stored = found->second;
        if (stored.verdict_class == "interested" || stored.verdict_class == "notInterested") {
            row.interest27 = stored.verdict_class;
            // A decided answer carries no reason, so one left from an earlier verdict is removed.
            row.interest27_reason.reset();
            continue;
        }
        bool known = stored.reason && std::find(INTEREST_REASONS.begin(), INTEREST_REASONS.end(),
                                                *stored.reason) != INTEREST_REASONS.end();
        // Any other stored class is shown as "unknown", always with a reason from the fixed list.
        row.interest27 = "unknown";
        row.interest27_reason = known ? *stored.reason : "notRead";
    }
    return {};
}

VoidResult attach_loan27_verdicts(Connection& connection, const interest27::ReadKey& key,
                                  std::span<PlayerListRow> rows) {
    std::vector<std::uint32_t> uids;
    uids.reserve(rows.size());
    for (const auto& row : rows) {
        // The loan verdicts are keyed by 32-bit ids. Casting without this check would wrap,
        // turning 4294967296 into 0 and asking for another player.
        if (row.uid >= 0 && row.uid <= std::numeric_limits<std::uint32_t>::max())
            uids.push_back(static_cast<std::uint32_t>(row.uid));
    }
    auto verdicts = TRY(interest27::load_recruit_verdict(connection, interest27::KIND_LOAN, key, uids));
    for (auto& row : rows) {
        // The same range check again, so that a wrapped id cannot pick up another player's verdict
        // here.
        if (row.uid < 0 || row.uid > std::numeric_limits<std::uint32_t>::max()) continue;
        auto found = verdicts.find(static_cast<std::uint32_t>(row.uid));
        if (found == verdicts.end()) continue;
        // Class and reason are passed on as stored, without the mapping to "unknown" that the
        // interest verdicts get.
        row.loan27 = found->second.verdict_class;
        row.loan27_reason = found->second.reason;
    }
    return {};
}

} // namespace tessary::db::queries

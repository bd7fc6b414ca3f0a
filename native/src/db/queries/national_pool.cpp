/*
 * Judges a nation's best passport holders and keeps those whose verdict is wanted. The candidates
 * are read first and completed with side data and EU status; then all their nationalities are
 * fetched in batches, because the verdict for one nation depends on the player's other
 * nationalities too. The target nation's answer is picked from each player's answers, and its
 * verdict name decides whether the row moves into the result, which keeps the candidates' order.
 */
#include "db/queries/national_pool.hpp"

#include <algorithm>
#include <unordered_map>

#include <fmt/format.h>

#include "db/column_values.hpp"
#include "db/queries/national_squad.hpp"
#include "db/queries/side_data.hpp"

namespace tessary::db::queries {

namespace {

const std::string& pool_sql() {
    // DISTINCT folds the equal rows a player would give with two nationality records for the
    // target nation. Once an age limit is bound, an unknown age fails the comparison and the
    // player drops out. SQLite sorts NULL below every number, so DESC puts unknown ability last
    // and LIMIT cuts it first.
    static const std::string text =
        fmt::format("SELECT DISTINCT {} "
                    "FROM player p "
                    "INNER JOIN player_nationality pn ON pn.uid = p.uid AND pn.nation_id = ?1 {} "
                    "WHERE (?2 IS NULL OR p.age <= ?2) AND p.in_save = 1 "
                    "ORDER BY p.ca DESC LIMIT 3000",
                    NATIONAL_PLAYER_COLUMNS, NATIONAL_PLAYER_JOINS);
    return text;
}

// Every stored nationality of the candidates, grouped by uid in the order the database gives them: one
// statement per batch of candidates, one placeholder per candidate, so that a pool of any size fits the
// statement's bound on placeholders.
Result<std::unordered_map<std::int64_t, std::vector<NationalityRecord>>>
load_candidate_nationalities(Connection& connection, const std::vector<PlayerListRow>& rows) {
    std::unordered_map<std::int64_t, std::vector<NationalityRecord>> records;
    records.reserve(rows.size());
    for (std::size_t start = 0; start < rows.size(); start += SIDE_BATCH) {
        // The last batch takes what is left: if SIDE_BATCH were 500, 1200 candidates would go as
        // 500, 500 and 200. Full batches share one SQL text, which lets the cached statement serve
        // them all.
        const std::size_t count = std::min(SIDE_BATCH, rows.size() - start);
        std::string sql = fmt::format("SELECT pn.uid, {} FROM {} WHERE pn.uid IN (", NATIONALITY_COLUMNS,
                                      NATIONALITY_SOURCE);
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) sql += ',';
            sql += '?';
        }
        sql += ')';
        auto statement = TRY(connection.prepare_cached(sql));
        for (std::size_t i = 0; i < count; ++i)
            TRY_VOID(statement.bind(static_cast<int>(i + 1), rows[start + i].uid));
        while (TRY(statement.step())) {
            auto uid = TRY(integer_column(statement, 0));
            // The uid stands in column 0 to group by, so the nationality columns start at 1.
            records[uid].push_back(TRY(read_nationality_row(statement, 1)));
        }
    }
    return records;
}

} // namespace

// The names are compared as text with the verdicts' JSON names, so a name that matches none of
// them keeps no player.
std::vector<std::string> kept_verdicts(const NationalPoolFilter& filter) {
    if (filter.caps_declared_only) return {"EligibleNow"};
    if (!filter.verdicts.empty()) return filter.verdicts;
    return {"EligibleNow", "PotentiallyEligible", "Unverified"};
}

Result<std::vector<NationalPoolRow>> query_national_pool_with_eligibility(Connection& connection,
                                                                          const NationalPoolFilter& filter) {
    const auto kept = kept_verdicts(filter);
    std::vector<PlayerListRow> rows;
    {
        auto statement = TRY(connection.prepare_cached(pool_sql()));
        TRY_VOID(statement.bind_all(filter.target_nation_id, filter.max_age));
        while (TRY(statement.step()))
            rows.push_back(TRY(read_national_player_row(statement)));
    }
    TRY_VOID(load_row_side_data(connection, rows));
    TRY_VOID(load_eu_status(connection, rows));
    if (rows.empty()) return std::vector<NationalPoolRow>{};

    auto nationalities = TRY(load_candidate_nationalities(connection, rows));
    std::vector<NationalPoolRow> pool;
    for (auto& row : rows) {
        auto found = nationalities.find(row.uid);
        // The nationalities come from a second statement; a candidate missing there, or without an
        // answer for the target nation, is left out and is not an error.
        if (found == nationalities.end()) continue;
        auto answers = eligibility_verdicts(found->second);
        auto target = std::ranges::find(answers, filter.target_nation_id, &EligibleNation::nation_id);
        if (target == answers.end()) continue;
        auto name = json::variant_name(target->verdict);
        if (std::ranges::find(kept, name) == kept.end()) continue;
        // Row and answer are moved, so nothing may read this row or its answers afterwards.
        pool.push_back(NationalPoolRow{.row = std::move(row), .target = std::move(*target)});
    }
    return pool;
}

} // namespace tessary::db::queries

/*
 * Scores players by how much they deliver for their cost and stores the result in
 * player.eff_score. Rating and minutes give an output, value and wage give a cost factor, and the
 * two together choose a band that is added to the output. The precompute reads its players first,
 * scores them in memory and then writes the scores in one transaction. A list of uids narrows the
 * run through a temporary table; without one, a nearly filled save is skipped unless forced.
 */
#include "db/efficiency/precompute.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "db/column_values.hpp"
#include "db/transaction.hpp"

namespace tessary::db {

namespace {

// Rounded half away from zero; beyond the integer range the nearest bound, not a number 0.
std::int64_t round_saturating(double value) {
    if (std::isnan(value)) return 0;
    const double rounded = std::round(value);
    // The constant is 2^63, the first double too large for the integer type; casting it or more
    // would be undefined, so the bounds are returned instead.
    if (rounded >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
    if (rounded <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(rounded);
}

// Returns the WHERE clause, with its leading space, to append to the player query. The table is
// rebuilt on each call, repeated uids are ignored, and an empty list selects no players.
Result<std::string> prepare_scope(Connection& connection, const std::vector<std::int64_t>& uids) {
    TRY_VOID(connection.execute_batch("DROP TABLE IF EXISTS temp.eff_scope;"
                                      "CREATE TEMP TABLE eff_scope (uid INTEGER PRIMARY KEY);"));
    TRY_VOID(in_transaction(connection, [&]() -> VoidResult {
        auto insert = TRY(connection.prepare("INSERT OR IGNORE INTO eff_scope (uid) VALUES (?1)"));
        for (std::int64_t uid : uids) {
            TRY_VOID(insert.bind(1, uid));
            TRY(insert.execute());
            insert.reset();
        }
        return {};
    }));
    return std::string(" WHERE p.uid IN (SELECT uid FROM eff_scope)");
}

// At least nine tenths of the save already scored.
Result<bool> nearly_filled(Connection& connection) {
    auto count = [&](std::string_view sql) -> Result<std::int64_t> {
        auto statement = TRY(connection.prepare(sql));
        if (!TRY(statement.step())) return 0;
        return integer_column(statement, 0);
    };
    const std::int64_t total = TRY(count("SELECT COUNT(*) FROM player"));
    const std::int64_t filled = TRY(count("SELECT COUNT(*) FROM player WHERE eff_score IS NOT NULL"));
    // Multiplied out to stay in integers: 950 of 1000 gives 9500 >= 9000. An empty player table
    // does not count as filled.
    return total > 0 && filled * 10 >= total * 9;
}

} // namespace

// Rating carries 80 points and minutes 20: a rating of 7.1 with 1600 minutes gives 40 + 10 = 50.
// Without a rating there is no output; without minutes only that share is lost.
std::optional<std::int64_t> efficiency_output_index(const EfficiencyInputs& inputs) {
    if (!inputs.avg_rating) return std::nullopt;
    double t = (*inputs.avg_rating - 5.6) / 3.0 * 100.0 * 0.8;
    if (inputs.minutes) t += static_cast<double>(*inputs.minutes) / 3200.0 * 100.0 * 0.2;
    return std::clamp<std::int64_t>(round_saturating(t), 4, 99);
}

// An output of 50 at factor 1.0 gives 36, or 45 for a player under 22.
std::int64_t efficiency_index(std::int64_t output, double value_factor, std::optional<std::int64_t> age) {
    double index = static_cast<double>(output) / value_factor * 0.72;
    if (age && *age < 22) index += 9.0;
    return round_saturating(index);
}

// A value of 10,000,000 gives 7 / 7 = 1.0, and a wage of 26,000 raises it to 1.1. Positive values
// below 50,000 count as 50,000; a missing or non-positive value skips the wage as well.
double efficiency_value_factor(const EfficiencyInputs& inputs) {
    if (!inputs.value || *inputs.value <= 0) return 0.42;
    double factor = std::log10(static_cast<double>(std::max<std::int64_t>(*inputs.value, 50'000))) / 7.0;
    if (inputs.wage) factor += static_cast<double>(*inputs.wage) / 260'000.0;
    return std::clamp(factor, 0.34, 1.45);
}

std::optional<std::int64_t> compute_eff_score(const EfficiencyInputs& inputs) {
    const auto output = efficiency_output_index(inputs);
    if (!output) return std::nullopt;
    if (inputs.value == NOT_FOR_SALE_VALUE) return std::nullopt;
    const std::int64_t index = efficiency_index(*output, efficiency_value_factor(inputs), inputs.age);
    std::int64_t band;
    if (!inputs.value || *inputs.value == 0)
        band = 300; // free: nothing to pay
    else
        band = index >= 50 ? 300 : index >= 26 ? 200 : 100;
    // Output stays within 4 to 99, so bands never overlap and scores sort by band first. Output 50
    // at factor 1.1 has index 33, hence 200 + 50 = 250.
    return band + *output;
}

Result<std::uint64_t> efficiency_precompute(Connection& connection, bool force,
                                            const std::optional<std::vector<std::int64_t>>& uids) {
    // Left empty, the query covers every player. With uids given, neither force nor the filled
    // check matters.
    std::string filter;
    if (uids)
        filter = TRY(prepare_scope(connection, *uids));
    else if (!force && TRY(nearly_filled(connection)))
        return 0;

    // Collected in full so that the reading statement is gone before the updates start.
    std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>> scores;
    {
        auto statement = TRY(connection.prepare(
            "SELECT p.uid, s.avg_rating, s.minutes, p.value_native, p.wage_native, p.age FROM player p "
            "LEFT JOIN player_stats s ON s.uid = p.uid" +
            filter));
        while (TRY(statement.step())) {
            const std::int64_t uid = TRY(integer_column(statement, 0));
            EfficiencyInputs inputs{
                .avg_rating = TRY(optional_real_column(statement, 1)),
                .minutes = TRY(optional_integer_column(statement, 2)),
                .value = TRY(optional_integer_column(statement, 3)),
                .wage = TRY(optional_integer_column(statement, 4)),
                .age = TRY(optional_integer_column(statement, 5)),
            };
            // The left join keeps players without stats; their missing score is written as NULL
            // and replaces an older one.
            scores.emplace_back(uid, compute_eff_score(inputs));
        }
    }

    TRY_VOID(in_transaction(connection, [&]() -> VoidResult {
        auto update = TRY(connection.prepare("UPDATE player SET eff_score = ?2 WHERE uid = ?1"));
        for (const auto& [uid, score] : scores) {
            TRY_VOID(update.bind_all(uid, score));
            TRY(update.execute());
            update.reset();
        }
        return {};
    }));
    TRY_VOID(connection.execute_batch("PRAGMA optimize;"));
    // Counts the players processed, including those left without a score.
    return scores.size();
}

} // namespace tessary::db

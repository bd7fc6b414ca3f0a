/*
 * Derives the managed club's wage cap, value cap and reputation from its stored players, each with
 * one query that yields a single integer. `single_integer` turns errors, missing rows and NULL
 * into nothing; the caps then multiply the figure and raise it to a minimum.
 * `club_reputation_probe` stands apart: it reads the save id and answers yes when in doubt.
 */
#include "db/managed_reach.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "db/save_meta.hpp"

namespace tessary::db {

namespace {

// Put into each player query as a scalar subquery. If it yields NULL, the comparison with
// `native_club_id` matches no player.
const std::string MANAGED_CLUB =
    fmt::format("(SELECT managed_club_id FROM save_meta {})", NEWEST_SAVE_META_ROW);

std::optional<std::int64_t> single_integer(Connection& connection, const std::string& sql) {
    auto statement = connection.prepare_cached(sql);
    if (!statement) return std::nullopt;
    auto row = statement->step();
    // `MAX` over no matching players still gives one row, holding NULL, so the type check is what
    // catches that case.
    if (!row || !*row || statement->column_type(0) != ColumnType::Integer) return std::nullopt;
    return statement->column_int64(0);
}

// A positive figure times a positive factor, the largest integer where the product is beyond it: a save
// may hold any 64-bit figure, and a cap that large leaves every player within it.
std::int64_t saturating_times(std::int64_t figure, std::int64_t factor) {
    std::int64_t product = 0;
    return __builtin_mul_overflow(figure, factor, &product) ? std::numeric_limits<std::int64_t>::max()
                                                            : product;
}

} // namespace

std::optional<std::int64_t> managed_wage_cap(Connection& connection) {
    static const std::string sql =
        fmt::format("SELECT MAX(wage_native) FROM player WHERE native_club_id = {} "
                    "AND wage_native IS NOT NULL AND wage_native > 0",
                    MANAGED_CLUB);
    auto highest = single_integer(connection, sql);
    if (!highest) return std::nullopt;
    // A highest wage of 8,000 gives 40,000 and is raised to 50,000; one of 20,000 gives 100,000.
    return std::max(saturating_times(*highest, 5), MIN_WAGE_CAP);
}

std::optional<std::int64_t> managed_value_cap(Connection& connection) {
    // The not-for-sale value has to be left out in the query: a single such player would otherwise
    // be the maximum and put the cap at 7,500,000,000.
    static const std::string sql =
        fmt::format("SELECT MAX(value_native) FROM player WHERE native_club_id = {} "
                    "AND value_native IS NOT NULL AND value_native > 0 AND value_native <> {}",
                    MANAGED_CLUB, NOT_FOR_SALE_VALUE);
    auto highest = single_integer(connection, sql);
    if (!highest) return std::nullopt;
    // A highest value of 400,000 gives 10,000,000 and is raised to 15,000,000; one of 2,000,000
    // gives 50,000,000.
    return std::max(saturating_times(*highest, 25), MIN_VALUE_CAP);
}

std::optional<std::int32_t> managed_club_reputation(Connection& connection) {
    static const std::string sql = fmt::format("SELECT club_reputation FROM player WHERE native_club_id = {} "
                                               "AND club_reputation IS NOT NULL GROUP BY club_reputation "
                                               "ORDER BY COUNT(*) DESC, club_reputation DESC LIMIT 1",
                                               MANAGED_CLUB);
    auto reputation = single_integer(connection, sql);
    // The range is checked after the vote, so an out-of-range winner gives nothing and the
    // runner-up is not tried. It also ensures the cast to 32 bits loses nothing.
    if (!reputation || *reputation < 1 || *reputation > 10'000) return std::nullopt;
    return static_cast<std::int32_t>(*reputation);
}

bool club_reputation_probe(Connection& connection) {
    auto statement = connection.prepare_cached(fmt::format(
        "SELECT save_id, last_read_at, last_fast_read_at FROM save_meta {}", NEWEST_SAVE_META_ROW));
    if (!statement) return true;
    auto row = statement->step();
    if (!row || !*row || statement->column_type(0) != ColumnType::Text) return true;
    std::string save_id = statement->column_text(0);
    // The comparison is case-sensitive, and an id shorter than five characters counts as another
    // save.
    return !(save_id.size() >= 5 && std::string_view(save_id).substr(0, 5) == "fm27_");
}

} // namespace tessary::db

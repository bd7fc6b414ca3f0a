/*
 * Ranks one club within its league on nine metrics. The club's league is looked up first, then one
 * statement gathers squad and rating figures per senior club and another counts staff. From these
 * a separate list of (club id, value) is built per metric, holding only the clubs that have that
 * value, and division_metric turns each list into a rank and a median. Both league statements sort
 * by club id, which settles ties between equal values.
 */
#include "db/queries/division_comparison.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "db/column_values.hpp"

namespace tessary::db::queries {

namespace {

// Gives no row both for an unknown club and for a club without a league. The left join still gives
// a row when the league is not in the table, with a NULL name.
constexpr std::string_view SQL_CLUB_LEAGUE = "SELECT c.league_id, l.name FROM club c LEFT JOIN league l ON "
                                             "l.id = c.league_id WHERE c.id = ?1 AND c.league_id IS NOT NULL";

// A player counts for his club only with a known age above 0; his value and wage count with him.
constexpr std::string_view SQL_LEAGUE_CLUBS =
    "SELECT cl.id, AVG(p.age), SUM(COALESCE(p.value_native, 0)), SUM(COALESCE(p.wage_native, 0)), "
    "COUNT(p.uid), cl.training_facilities, cl.youth_facilities, cl.youth_coaching, cl.youth_recruitment, "
    "cl.corporate_facilities FROM club cl LEFT JOIN player p ON p.native_club_id = cl.id AND p.age IS NOT "
    "NULL "
    "AND p.age > 0 WHERE cl.league_id = ?1 AND cl.parent_club_id IS NULL GROUP BY cl.id ORDER BY cl.id";

// Appointments, not people: one person holding two club jobs counts twice.
constexpr std::string_view SQL_LEAGUE_STAFF =
    "SELECT cl.id, COUNT(ap.staff_uid) FROM club cl LEFT JOIN staff_appointment ap ON ap.employer_id = cl.id "
    "AND ap.employer_kind = 'club' WHERE cl.league_id = ?1 AND cl.parent_club_id IS NULL GROUP BY cl.id "
    "ORDER "
    "BY cl.id";

// Number of rating columns at the end of SQL_LEAGUE_CLUBS, read from column 5 onwards.
constexpr int RATING_COUNT = 5;

// One row of SQL_LEAGUE_CLUBS. A club without a counted player still has a row, with no average
// age, sums of 0 and counted_players 0.
struct ClubAggregate {
    std::int64_t id = 0;
    std::optional<double> average_age;
    double squad_value = 0;
    double wage_total = 0;
    std::int64_t counted_players = 0;
    // In the order of the SELECT: training, youth facilities, youth coaching, youth recruitment,
    // corporate. query_division_comparison picks them by these indices, 0 to 4.
    std::array<std::optional<std::int64_t>, RATING_COUNT> ratings;
};

Result<ClubAggregate> read_aggregate(const Statement& statement) {
    ClubAggregate club;
    club.id = TRY(integer_column(statement, 0));
    club.average_age = TRY(optional_real_column(statement, 1));
    club.squad_value = TRY(optional_real_column(statement, 2)).value_or(0);
    club.wage_total = TRY(optional_real_column(statement, 3)).value_or(0);
    club.counted_players = TRY(integer_column(statement, 4));
    for (int i = 0; i < RATING_COUNT; ++i)
        club.ratings[i] = TRY(optional_integer_column(statement, 5 + i));
    return club;
}

} // namespace

// For values 10, 30, 20 of clubs 1, 2, 3, club 3 has value 20, rank 2 of 3 and median 20. With an
// even count the median is the mean of the middle two: 10, 20, 30, 40 give 25.
std::optional<DivisionMetric> division_metric(std::span<const ClubValue> values, std::int64_t club_id) {
    if (values.empty()) return std::nullopt;
    std::vector<ClubValue> sorted(values.begin(), values.end());
    // Must be stable: it is what keeps equal values in the list's order. Two clubs tied on the
    // lowest value get ranks 1 and 2, not a shared rank.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ClubValue& a, const ClubValue& b) { return a.second < b.second; });
    auto found = std::ranges::find(sorted, club_id, &ClubValue::first);
    if (found == sorted.end()) return std::nullopt;
    std::size_t n = sorted.size();
    double median =
        n % 2 == 1 ? sorted[n / 2].second : (sorted[n / 2 - 1].second + sorted[n / 2].second) * 0.5;
    return DivisionMetric{.value = found->second,
                          .rank = static_cast<std::uint64_t>(found - sorted.begin()) + 1,
                          .of = n,
                          .median = median};
}

// Returns early with whatever is filled in so far: nothing without a league, and only the league
// fields and the club count for an affiliate.
Result<DivisionComparison> query_division_comparison(Connection& connection, std::int64_t club_id) {
    DivisionComparison comparison;
    {
        auto statement = TRY(connection.prepare(SQL_CLUB_LEAGUE));
        TRY_VOID(statement.bind(1, club_id));
        if (!TRY(statement.step())) return comparison;
        comparison.league_id = TRY(integer_column(statement, 0));
        comparison.league_name = TRY(optional_text_column(statement, 1));
    }
    std::int64_t league_id = *comparison.league_id;

    std::vector<ClubAggregate> clubs;
    {
        auto statement = TRY(connection.prepare(SQL_LEAGUE_CLUBS));
        TRY_VOID(statement.bind(1, league_id));
        while (TRY(statement.step()))
            clubs.push_back(TRY(read_aggregate(statement)));
    }
    // Set before the affiliate check, so it counts every senior club of the league, including
    // those left out of some metrics.
    comparison.clubs = static_cast<std::int64_t>(clubs.size());
    // An affiliate is never among the league's senior clubs.
    if (std::ranges::find(clubs, club_id, &ClubAggregate::id) == clubs.end()) return comparison;

    std::vector<ClubValue> staff;
    {
        auto statement = TRY(connection.prepare(SQL_LEAGUE_STAFF));
        TRY_VOID(statement.bind(1, league_id));
        while (TRY(statement.step())) {
            std::int64_t id = TRY(integer_column(statement, 0));
            std::int64_t count = TRY(integer_column(statement, 1));
            // A club without appointments is left out instead of being ranked lowest with 0.
            if (count > 0) staff.emplace_back(id, static_cast<double>(count));
        }
    }

    std::vector<ClubValue> age, squad_value, wage_total;
    std::array<std::vector<ClubValue>, RATING_COUNT> ratings;
    // Since each metric skips the clubs that lack it, the number ranked can differ between
    // metrics: in a league of 20 where 18 have a training rating, training is ranked out of 18.
    for (const ClubAggregate& club : clubs) {
        if (club.average_age) age.emplace_back(club.id, *club.average_age);
        // The sums are 0, not NULL, for a club without counted players, so only the count tells an
        // empty squad from one worth 0.
        if (club.counted_players > 0) {
            squad_value.emplace_back(club.id, club.squad_value);
            wage_total.emplace_back(club.id, club.wage_total);
        }
        for (int i = 0; i < RATING_COUNT; ++i)
            if (club.ratings[i]) ratings[i].emplace_back(club.id, static_cast<double>(*club.ratings[i]));
    }
    comparison.age = division_metric(age, club_id);
    comparison.squad_value = division_metric(squad_value, club_id);
    comparison.wage_total = division_metric(wage_total, club_id);
    comparison.training = division_metric(ratings[0], club_id);
    comparison.youth_facilities = division_metric(ratings[1], club_id);
    comparison.youth_coaching = division_metric(ratings[2], club_id);
    comparison.youth_recruitment = division_metric(ratings[3], club_id);
    comparison.corporate = division_metric(ratings[4], club_id);
    comparison.staff_count = division_metric(staff, club_id);
    return comparison;
}

} // namespace tessary::db::queries

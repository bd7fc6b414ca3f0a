#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "json/record.hpp"

// A senior club against the other senior clubs of its league: per metric its value, its rank counted from
// the lowest value, the number of clubs ranked and their median.
namespace tessary::db::queries {

struct DivisionMetric {
    double value = 0;
    std::uint64_t rank = 0;
    std::uint64_t of = 0;
    double median = 0;
    bool operator==(const DivisionMetric&) const = default;
};

// The empty comparison (no club, a club without a league, no save) has every field null and `clubs` 0.
struct DivisionComparison {
    std::optional<std::int64_t> league_id;
    std::optional<std::string> league_name;
    std::int64_t clubs = 0;
    std::optional<DivisionMetric> age;
    std::optional<DivisionMetric> squad_value;
    std::optional<DivisionMetric> wage_total;
    std::optional<DivisionMetric> training;
    std::optional<DivisionMetric> youth_facilities;
    std::optional<DivisionMetric> youth_coaching;
    std::optional<DivisionMetric> youth_recruitment;
    std::optional<DivisionMetric> corporate;
    std::optional<DivisionMetric> staff_count;
};

// (club id, value) of the clubs that have a value for one metric, in ascending club id.
using ClubValue = std::pair<std::int64_t, double>;

// The club's place among the clubs of the list; nothing when the list is empty or lacks the club. Equal
// values keep the list's order, so the lower club id ranks first.
std::optional<DivisionMetric> division_metric(std::span<const ClubValue> values, std::int64_t club_id);

Result<DivisionComparison> query_division_comparison(Connection& connection, std::int64_t club_id);

} // namespace tessary::db::queries

template <> struct tessary::json::Record<tessary::db::queries::DivisionMetric> {
    using T = tessary::db::queries::DivisionMetric;
    static constexpr std::string_view name = "DivisionMetric";
    static constexpr auto fields = std::tuple{
        field("value", &T::value),
        field("rank", &T::rank),
        field("of", &T::of),
        field("median", &T::median),
    };
};

template <> struct tessary::json::Record<tessary::db::queries::DivisionComparison> {
    using T = tessary::db::queries::DivisionComparison;
    static constexpr std::string_view name = "DivisionComparison";
    static constexpr auto fields = std::tuple{
        field("league_id", &T::league_id),
        field("league_name", &T::league_name),
        field("clubs", &T::clubs),
        field("age", &T::age),
        field("squad_value", &T::squad_value),
        field("wage_total", &T::wage_total),
        field("training", &T::training),
        field("youth_facilities", &T::youth_facilities),
        field("youth_coaching", &T::youth_coaching),
        field("youth_recruitment", &T::youth_recruitment),
        field("corporate", &T::corporate),
        field("staff_count", &T::staff_count),
    };
};

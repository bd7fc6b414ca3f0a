#pragma once

#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "json/record.hpp"

// The season figures of a statistical cohort's most-played players, for the page's goals against expected
// goals scatter.
namespace tessary::db::queries {

// A `limit` of 0 asks for this many points; no answer holds more than COHORT_SCATTER_MAX.
inline constexpr std::uint32_t COHORT_SCATTER_DEFAULT = 400;
inline constexpr std::uint32_t COHORT_SCATTER_MAX = 2000;

struct CohortScatterPoint {
    std::int64_t uid = 0;
    std::optional<double> npxg;
    std::optional<std::int64_t> goals;
    std::optional<std::int64_t> minutes;
    bool operator==(const CohortScatterPoint&) const = default;
};

// The players of the cohort (by their best position; none known counts as the empty text) who played,
// most minutes first, at most the cap `limit` gives. `sex` none lists both sexes; a player of unknown sex
// passes every filter. The first error drops every point.
Result<std::vector<CohortScatterPoint>> query_cohort_scatter(Connection& connection, std::uint8_t cohort,
                                                             std::optional<std::int64_t> sex,
                                                             std::uint32_t limit);

} // namespace tessary::db::queries

template <> struct tessary::json::Record<tessary::db::queries::CohortScatterPoint> {
    using R = tessary::db::queries::CohortScatterPoint;
    static constexpr std::string_view name = "CohortScatterPoint";
    static constexpr auto fields = std::tuple{
        field("uid", &R::uid),
        field("npxg", &R::npxg),
        field("goals", &R::goals),
        field("minutes", &R::minutes),
    };
};

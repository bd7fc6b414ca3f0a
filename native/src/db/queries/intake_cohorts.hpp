#pragma once

#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "json/record.hpp"

// What became of each year's youth intake of the managed club and its affiliates: the players stamped at
// their first sighting, counted by where they are now.
namespace tessary::db::queries {

struct IntakeCohortRow {
    std::int64_t year = 0;
    std::int64_t total = 0;
    std::int64_t still_here = 0; // in the save, at the managed club or a club below it
    std::int64_t left_club = 0;  // in the save, elsewhere or without a club
    std::int64_t gone = 0;       // no longer in the save
    std::int64_t baseline = 0;   // stamped by the very first read that stamped anybody
    std::optional<std::int64_t> first_seen_read_at;
    bool operator==(const IntakeCohortRow&) const = default;
};

// One row per intake year with at least one stamped player who has a player row, newest year first;
// rows without a year are not counted. The first error drops every row.
Result<std::vector<IntakeCohortRow>> query_intake_cohorts(Connection& connection);

} // namespace tessary::db::queries

template <> struct tessary::json::Record<tessary::db::queries::IntakeCohortRow> {
    using R = tessary::db::queries::IntakeCohortRow;
    static constexpr std::string_view name = "IntakeCohortRow";
    static constexpr auto fields = std::tuple{
        field("year", &R::year),
        field("total", &R::total),
        field("still_here", &R::still_here),
        field("left_club", &R::left_club),
        field("gone", &R::gone),
        field("baseline", &R::baseline),
        field("first_seen_read_at", &R::first_seen_read_at),
    };
};

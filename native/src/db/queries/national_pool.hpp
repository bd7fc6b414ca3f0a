#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "db/queries/eligibility.hpp"
#include "db/queries/player_list_row.hpp"
#include "json/record.hpp"

// A nation's national-team pool: every player of the save who holds its passport, within an age limit,
// with his eligibility answer for that nation, kept or dropped by that answer.
namespace tessary::db::queries {

struct NationalPoolFilter {
    std::int64_t target_nation_id = 0;
    std::optional<std::int32_t> max_age;
    std::vector<std::string> verdicts;
    bool caps_declared_only = false;
};

struct NationalPoolRow {
    PlayerListRow row;
    EligibleNation target;
};

// The verdict names a pool keeps: "EligibleNow" alone under caps_declared_only, else the filter's names,
// else every verdict but "NotEligible".
std::vector<std::string> kept_verdicts(const NationalPoolFilter& filter);

// The pool in order of ability (unknown last), completed like a page of the player search: the 3000 best
// passport holders by ability are judged, and the verdicts can only drop some of them.
Result<std::vector<NationalPoolRow>> query_national_pool_with_eligibility(Connection& connection,
                                                                          const NationalPoolFilter& filter);

} // namespace tessary::db::queries

template <> struct tessary::json::Record<tessary::db::queries::NationalPoolFilter> {
    using T = tessary::db::queries::NationalPoolFilter;
    static constexpr std::string_view name = "NationalPoolFilter";
    static constexpr auto fields = std::tuple{
        field("target_nation_id", &T::target_nation_id),
        field("max_age", &T::max_age),
        field("verdicts", &T::verdicts, defaulted),
        field("caps_declared_only", &T::caps_declared_only, defaulted),
    };
};

template <> struct tessary::json::Record<tessary::db::queries::NationalPoolRow> {
    using T = tessary::db::queries::NationalPoolRow;
    static constexpr std::string_view name = "NationalPoolRow";
    static constexpr auto fields = std::tuple{
        field("row", &T::row),
        field("target", &T::target),
    };
};

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "json/record.hpp"

// The club directory: the senior clubs of the open save found by name, competition, sex and finance and
// facility limits, each with its size, average ability, squad value and its figures read through the
// sanity rules of club_sanity.hpp.
namespace tessary::db::queries {

// The finance and facility filter; every field may be left out.
struct ClubDirFilter {
    std::optional<std::int64_t> balance_min;
    std::optional<std::int64_t> balance_max;
    std::optional<std::int64_t> transfer_budget_min;
    std::optional<std::int64_t> transfer_budget_max;
    std::optional<std::int64_t> wage_budget_min;
    std::optional<std::int64_t> wage_budget_max;
    std::optional<std::int64_t> max_wage_min;
    std::optional<std::int64_t> max_wage_max;
    std::optional<std::int32_t> training_facilities_min;
    std::optional<std::int32_t> youth_facilities_min;
    std::optional<std::int32_t> corporate_facilities_min;
    std::optional<std::string> sort;
};

// One club of the finder's lists; money in pounds, wage figures weekly.
struct ClubDirRow {
    std::int64_t id = 0;
    std::string name;
    std::optional<std::string> league_name;
    std::int64_t players = 0;
    std::optional<double> avg_ca;
    std::optional<std::int64_t> total_value;
    std::optional<std::int64_t> balance;
    std::optional<std::int64_t> transfer_budget;
    std::optional<std::int64_t> wage_budget;
    std::optional<std::int64_t> max_wage;
    std::optional<std::int32_t> training_facilities;
    std::optional<std::int32_t> youth_facilities;
    std::optional<std::int32_t> corporate_facilities;
    bool operator==(const ClubDirRow&) const = default;
};

struct ClubDirPage {
    std::vector<ClubDirRow> rows;
    // The clubs that match before the limit; without counting, the rows returned.
    std::int64_t total = 0;
    std::uint32_t limit = 0;
};

// A club needs this many counted players to be listed.
inline constexpr int CLUB_DIRECTORY_MIN_PLAYERS = 8;
inline constexpr std::uint32_t CLUB_DIRECTORY_DEFAULT_LIMIT = 100;

// Clubs under scout fog, where ability may not be shown: the club reputation stored on its players,
// highest first, unknown last, then by name.
inline constexpr std::string_view CLUB_REPUTATION_ORDER =
    "MAX(p.club_reputation) IS NULL, MAX(p.club_reputation) DESC, c.name COLLATE NOCASE ASC";

struct ClubDirQuery {
    std::optional<std::string> q;
    std::optional<std::int64_t> sex;
    std::optional<std::string> competition;
    ClubDirFilter filter;
    // 0 means CLUB_DIRECTORY_DEFAULT_LIMIT.
    std::uint32_t limit = 0;
    bool scout_fog = false;
    bool counted = false;
};

Result<ClubDirPage> query_club_directory(Connection& connection, const ClubDirQuery& query);

// A row of a club list statement whose columns follow ClubDirRow's members, by position.
Result<ClubDirRow> read_club_dir_row(const Statement& statement);

} // namespace tessary::db::queries

template <> struct tessary::json::Record<tessary::db::queries::ClubDirFilter> {
    using T = tessary::db::queries::ClubDirFilter;
    static constexpr std::string_view name = "ClubDirFilter";
    static constexpr auto fields = std::tuple{
        field("balance_min", &T::balance_min, defaulted),
        field("balance_max", &T::balance_max, defaulted),
        field("transfer_budget_min", &T::transfer_budget_min, defaulted),
        field("transfer_budget_max", &T::transfer_budget_max, defaulted),
        field("wage_budget_min", &T::wage_budget_min, defaulted),
        field("wage_budget_max", &T::wage_budget_max, defaulted),
        field("max_wage_min", &T::max_wage_min, defaulted),
        field("max_wage_max", &T::max_wage_max, defaulted),
        field("training_facilities_min", &T::training_facilities_min, defaulted),
        field("youth_facilities_min", &T::youth_facilities_min, defaulted),
        field("corporate_facilities_min", &T::corporate_facilities_min, defaulted),
        field("sort", &T::sort, defaulted),
    };
};

template <> struct tessary::json::Record<tessary::db::queries::ClubDirRow> {
    using T = tessary::db::queries::ClubDirRow;
    static constexpr std::string_view name = "ClubDirRow";
    static constexpr auto fields = std::tuple{
        field("id", &T::id),
        field("name", &T::name),
        field("league_name", &T::league_name),
        field("players", &T::players),
        field("avg_ca", &T::avg_ca),
        field("total_value", &T::total_value),
        field("balance", &T::balance),
        field("transfer_budget", &T::transfer_budget),
        field("wage_budget", &T::wage_budget),
        field("max_wage", &T::max_wage),
        field("training_facilities", &T::training_facilities),
        field("youth_facilities", &T::youth_facilities),
        field("corporate_facilities", &T::corporate_facilities),
    };
};

template <> struct tessary::json::Record<tessary::db::queries::ClubDirPage> {
    using T = tessary::db::queries::ClubDirPage;
    static constexpr std::string_view name = "ClubDirPage";
    static constexpr auto fields = std::tuple{
        field("rows", &T::rows),
        field("total", &T::total),
        field("limit", &T::limit),
    };
};

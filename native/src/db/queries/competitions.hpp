#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "json/record.hpp"

// The competitions of the open save: the directory of every competition with players, a nation's
// competitions with their senior clubs, and the bare list of names. A sex given counts only players of
// that sex (players of unknown sex then never count).
namespace tessary::db::queries {

struct CompetitionRow {
    // Null only for the "Other clubs" group.
    std::optional<std::int64_t> id;
    std::string name;
    std::optional<std::int64_t> reputation;
    std::int64_t clubs = 0;
    bool operator==(const CompetitionRow&) const = default;
};

// The group of a nation's senior clubs that play in no competition of a nation.
inline constexpr std::string_view OTHER_CLUBS_GROUP = "Other clubs";

// At most 600, most reputed first; `clubs` counts the distinct clubs of the competition's players, affiliates
// too.
Result<std::vector<CompetitionRow>> query_competition_directory(Connection& connection,
                                                                std::optional<std::int64_t> sex);
// The nation's competitions that have senior clubs, then "Other clubs" when the nation has such clubs.
Result<std::vector<CompetitionRow>> query_competition_groups(Connection& connection, std::int64_t nation_id,
                                                             std::optional<std::int64_t> sex);
// At most 400 names with players in at least three clubs, competitions of one name counted as one.
Result<std::vector<std::string>> list_competitions(Connection& connection, std::optional<std::int64_t> sex);

} // namespace tessary::db::queries

template <> struct tessary::json::Record<tessary::db::queries::CompetitionRow> {
    using T = tessary::db::queries::CompetitionRow;
    static constexpr std::string_view name = "CompetitionRow";
    static constexpr auto fields = std::tuple{
        field("id", &T::id),
        field("name", &T::name),
        field("reputation", &T::reputation),
        field("clubs", &T::clubs),
    };
};

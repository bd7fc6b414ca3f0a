#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "json/record.hpp"

// The nations of the open save: the directory ranked by strength, the club finder's first level and the
// bare list of nations with players.
namespace tessary::db::queries {

struct NationDirRow {
    std::int64_t id = 0;
    std::string name;
    std::int64_t players = 0;
    std::optional<double> avg_ca;
    std::optional<double> strength;
    bool operator==(const NationDirRow&) const = default;
};

struct NationGroup {
    std::int64_t id = 0;
    std::string name;
    std::int64_t clubs = 0;
    bool operator==(const NationGroup&) const = default;
};

struct NationRef {
    std::int64_t id = 0;
    std::string name;
    bool operator==(const NationRef&) const = default;
};

inline constexpr std::int64_t NATION_DIRECTORY_LIMIT = 240;

struct NationDirQuery {
    std::optional<std::string> q;
    std::optional<std::int64_t> sex;
    bool scout_fog = false;
};

// Nations with players of the sex, strongest first. The strength is the national team's reputation, else
// the mean reputation of the competitions of the nation's 25 players of highest ability (under scout fog,
// the 25 in the most reputed competitions).
Result<std::vector<NationDirRow>> query_nation_directory(Connection& connection, const NationDirQuery& query);
// Every nation with senior clubs that have players of the sex, A to Z without regard to ASCII case; a club
// counts for the nation of its competition, else for its own.
Result<std::vector<NationGroup>> query_nation_groups(Connection& connection, std::optional<std::int64_t> sex);
// Every nation with players, in the byte order of the names.
Result<std::vector<NationRef>> list_nations(Connection& connection);

} // namespace tessary::db::queries

template <> struct tessary::json::Record<tessary::db::queries::NationDirRow> {
    using T = tessary::db::queries::NationDirRow;
    static constexpr std::string_view name = "NationDirRow";
    static constexpr auto fields = std::tuple{
        field("id", &T::id),         field("name", &T::name),         field("players", &T::players),
        field("avg_ca", &T::avg_ca), field("strength", &T::strength),
    };
};

template <> struct tessary::json::Record<tessary::db::queries::NationGroup> {
    using T = tessary::db::queries::NationGroup;
    static constexpr std::string_view name = "NationGroup";
    static constexpr auto fields = std::tuple{
        field("id", &T::id),
        field("name", &T::name),
        field("clubs", &T::clubs),
    };
};

template <> struct tessary::json::Record<tessary::db::queries::NationRef> {
    using T = tessary::db::queries::NationRef;
    static constexpr std::string_view name = "NationRef";
    static constexpr auto fields = std::tuple{
        field("id", &T::id),
        field("name", &T::name),
    };
};

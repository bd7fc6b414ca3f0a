#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "db/roster.hpp"
#include "json/record.hpp"

// What was read into a save and whom the human manages there, both from the newest save_meta row plus a
// few lookups. Neither writes anything.
namespace tessary::db {

struct ReadStatus {
    std::optional<std::string> save_id;
    std::optional<std::int64_t> last_read_at;
    std::optional<std::int64_t> native_count;
    std::optional<std::int64_t> plugin_count;
    std::optional<std::string> reader_version;
    std::optional<std::string> plugin_version;
    std::optional<std::int64_t> last_log_at; // newest read_log entry that is not a quick refresh
    std::optional<std::string> last_log_source;
    std::optional<std::int64_t> game_date_packed;
    std::optional<std::int64_t> last_fast_read_at;
    bool fast_reload_available = false; // the last read recorded its game process
    std::optional<std::int64_t> prev_read_at;
    std::optional<std::int64_t> prev_game_date_packed;
};

struct ManagedScope {
    std::int64_t human_uid = 0;
    std::optional<std::int64_t> managed_club_id;
    std::optional<std::string> managed_club_name;
    std::optional<std::int64_t> managed_nation_id;
    std::optional<std::string> managed_nation_name;
    std::optional<std::int64_t> managed_league_id;
    std::optional<std::string> managed_league_name;
    std::optional<std::int64_t> managed_league_reputation;
    std::optional<std::int32_t> managed_league_tier;
    std::optional<std::int64_t> managed_league_nation_id;
    std::optional<std::int64_t> reference_league_id;
    std::optional<std::string> reference_league_name;
    // The managed league's reputation when a club is managed, else the reference league's.
    std::optional<std::int64_t> reference_league_reputation;
    std::vector<ManagerEntry> roster;
};

// A save without a save_meta row gives nulls from it; a required column that is NULL or of another type
// fails, as does any database error.
Result<ReadStatus> read_status(Connection& connection);
// Nothing when the save names no club, no nation and no manager.
Result<std::optional<ManagedScope>> human_managed_scope(Connection& connection);

} // namespace tessary::db

template <> struct tessary::json::Record<tessary::db::ReadStatus> {
    using S = tessary::db::ReadStatus;
    static constexpr std::string_view name = "ReadStatus";
    static constexpr auto fields = std::tuple{
        field("save_id", &S::save_id),
        field("last_read_at", &S::last_read_at),
        field("native_count", &S::native_count),
        field("plugin_count", &S::plugin_count),
        field("reader_version", &S::reader_version),
        field("plugin_version", &S::plugin_version),
        field("last_log_at", &S::last_log_at),
        field("last_log_source", &S::last_log_source),
        field("game_date_packed", &S::game_date_packed),
        field("last_fast_read_at", &S::last_fast_read_at),
        field("fast_reload_available", &S::fast_reload_available),
        field("prev_read_at", &S::prev_read_at),
        field("prev_game_date_packed", &S::prev_game_date_packed),
    };
};

template <> struct tessary::json::Record<tessary::db::ManagedScope> {
    using S = tessary::db::ManagedScope;
    static constexpr std::string_view name = "ManagedScope";
    static constexpr auto fields = std::tuple{
        field("human_uid", &S::human_uid),
        field("managed_club_id", &S::managed_club_id),
        field("managed_club_name", &S::managed_club_name),
        field("managed_nation_id", &S::managed_nation_id),
        field("managed_nation_name", &S::managed_nation_name),
        field("managed_league_id", &S::managed_league_id),
        field("managed_league_name", &S::managed_league_name),
        field("managed_league_reputation", &S::managed_league_reputation),
        field("managed_league_tier", &S::managed_league_tier),
        field("managed_league_nation_id", &S::managed_league_nation_id),
        field("reference_league_id", &S::reference_league_id),
        field("reference_league_name", &S::reference_league_name),
        field("reference_league_reputation", &S::reference_league_reputation),
        field("roster", &S::roster),
    };
};

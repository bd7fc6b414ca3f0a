#include "db/roster.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "db/save_meta.hpp"
#include "json/decode.hpp"
#include "json/encode.hpp"
#include "json/parse.hpp"

namespace tessary::db {

namespace {

// A name from the club or nation table; nothing for no row, NULL, or an error.
std::optional<std::string> lookup_name(Connection& connection, std::string_view sql, std::int64_t id) {
    auto statement = connection.prepare_cached(sql);
    if (!statement || !statement->bind(1, id)) return std::nullopt;
    auto row = statement->step();
    if (!row || !*row || statement->column_type(0) != ColumnType::Text) return std::nullopt;
    return statement->column_text(0);
}

} // namespace

std::string roster_json_text(const std::vector<ManagerEntry>& roster) {
    return json::encode(roster).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Result<std::vector<ManagerEntry>> parse_roster(std::string_view text) {
    auto value = TRY(json::parse(text));
    return json::decode<std::vector<ManagerEntry>>(value);
}

std::vector<ManagerEntry> manager_roster(Connection& connection) {
    std::optional<std::string> text;
    {
        auto statement = connection.prepare_cached(
            fmt::format("SELECT manager_roster FROM save_meta {}", NEWEST_SAVE_META_ROW));
        if (!statement) return {};
        auto row = statement->step();
        if (!row || !*row || statement->column_type(0) != ColumnType::Text) return {};
        text = statement->column_text(0);
    }
    auto roster = parse_roster(*text);
    if (!roster) return {};
    for (ManagerEntry& entry : *roster) {
        if (!entry.nation_name && entry.nation_id)
            entry.nation_name =
                lookup_name(connection, "SELECT name FROM nation WHERE id = ?1", *entry.nation_id);
        if (!entry.club_name && entry.club_id)
            entry.club_name = lookup_name(connection, "SELECT name FROM club WHERE id = ?1", *entry.club_id);
    }
    return std::move(*roster);
}

VoidResult set_manager_roster(Connection& connection, const std::vector<ManagerEntry>& roster) {
    TRY_VOID(connection.execute("UPDATE save_meta SET manager_roster = ?1", roster_json_text(roster)));
    return {};
}

std::vector<ManagerEntry> collect_managed_scopes(const std::vector<ManagerEntry>& detected,
                                                 const std::vector<ManagerEntry>& previous) {
    std::vector<ManagerEntry> roster = detected;
    for (const auto& entry : previous) {
        if (!entry.manual) continue;
        const bool national = entry.is_national_team_job();
        bool held = std::any_of(roster.begin(), roster.end(),
                                [&](const ManagerEntry& e) { return e.is_national_team_job() == national; });
        if (held) continue;
        ManagerEntry copy = entry;
        copy.manual = true;
        roster.push_back(std::move(copy));
    }
    return roster;
}

std::string scope_save_id(const ManagerEntry& entry, const std::vector<ManagerEntry>& roster) {
    if (entry.is_national_team_job() && std::any_of(roster.begin(), roster.end(), [&](const ManagerEntry& e) {
            return e.club_id == entry.entity_id;
        }))
        return fmt::format("n{}", entry.entity_id);
    return fmt::format("{}", entry.entity_id);
}

} // namespace tessary::db

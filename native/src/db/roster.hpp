#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "json/record.hpp"
#include "json/value.hpp"

// The human manager's jobs in a save (a club and a national team, or the jobs of several human managers
// sharing one save), stored as one compact JSON array in save_meta.manager_roster.
namespace tessary::db {

struct ManagerEntry {
    std::int64_t entity_id = 0; // the club id of a club job, the nation id of a national-team job
    std::optional<std::int64_t> club_id;
    std::optional<std::string> club_name;
    std::optional<std::int64_t> nation_id;
    std::optional<std::string> nation_name;
    bool primary = false;
    bool manual = false; // added by the user; only such jobs can be removed again

    // A national-team job names a nation and no club; everything else counts as a club job.
    bool is_national_team_job() const noexcept { return nation_id.has_value() && !club_id.has_value(); }
    bool operator==(const ManagerEntry&) const = default;
};

// The stored roster text: "[]" for no jobs, seven keys per object in a fixed order, absent values null.
std::string roster_json_text(const std::vector<ManagerEntry>& roster);
// Reads a stored text; an object without entity_id or with a key given twice fails the whole text.
Result<std::vector<ManagerEntry>> parse_roster(std::string_view text);

// The newest row's roster with missing club and nation names looked up (not written back). Never fails:
// no row, NULL, a database error or a malformed text all read as no jobs.
std::vector<ManagerEntry> manager_roster(Connection& connection);
// Stores the list (also the empty one, as "[]").
VoidResult set_manager_roster(Connection& connection, const std::vector<ManagerEntry>& roster);

// The detected roster with the previous roster's manual entries appended, at most one per kind, and none
// of a kind the list already holds.
std::vector<ManagerEntry> collect_managed_scopes(const std::vector<ManagerEntry>& detected,
                                                 const std::vector<ManagerEntry>& previous);

// The id part of the save's id for one entry of the roster: its entity id, or "n" and the id for a national
// team whose id is also the club id of an entry, so the two saves never share an id.
std::string scope_save_id(const ManagerEntry& entry, const std::vector<ManagerEntry>& roster);

} // namespace tessary::db

template <> struct tessary::json::Record<tessary::db::ManagerEntry> {
    using E = tessary::db::ManagerEntry;
    static constexpr std::string_view name = "ManagerEntry";
    static constexpr auto fields = std::tuple{
        field("entity_id", &E::entity_id),      field("club_id", &E::club_id),
        field("club_name", &E::club_name),      field("nation_id", &E::nation_id),
        field("nation_name", &E::nation_name),  field("primary", &E::primary, defaulted),
        field("manual", &E::manual, defaulted),
    };
};

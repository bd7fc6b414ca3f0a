#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "loadgame/progress.hpp"
#include "reader/memory.hpp"
#include "reader/reputation_scans.hpp"
#include "json/record.hpp"

// The jobs of a save's human managers: the club and national team each of them manages, found through
// the game's manager objects and their contracts, as the save's manager roster.
namespace tessary::reader {

inline constexpr std::string_view HUMAN_MANAGER_CLASS = ".?AVHUMAN_NON_PLAYER@db@@";
inline constexpr std::string_view FULL_CONTRACT_CLASS = ".?AVFULL_CONTRACT@db@@";
inline constexpr std::string_view CLUB_TEAM_CLASS = ".?AVTEAM@db@@";
inline constexpr std::string_view NATIONAL_TEAM_CLASS = ".?AVNATIONAL_TEAM@db@@";

// Where a human manager keeps the contract of his current appointment.
inline constexpr std::uint64_t HUMAN_CURRENT_CONTRACT = 0xA8;
// A contract's person and team, and a team's id.
inline constexpr std::uint64_t CONTRACT_PERSON = 0x08;
inline constexpr std::uint64_t CONTRACT_TEAM = 0x10;
inline constexpr std::uint64_t TEAM_ID = 0x0C;
inline constexpr std::uint32_t TEAM_ID_MAX = 2'099'999'999;

enum class TeamKind { Club, NationalTeam };

// One job of a human manager in the roster.
struct ManagerEntry {
    std::int64_t entity_id = 0;
    std::optional<std::int64_t> club_id;
    std::optional<std::string> club_name;
    std::optional<std::int64_t> nation_id;
    std::optional<std::string> nation_name;
    // Some manager holds this job as his current appointment.
    bool primary = false;
    // Added by the user, not found in the game.
    bool manual = false;
    bool operator==(const ManagerEntry&) const = default;
};

// A national-team entry has a nation id and no club id; every other entry counts as a club job.
TeamKind kind_of(const ManagerEntry& entry);

struct DetectedScopes {
    // Ascending by team id, a club before a national team of the same id.
    std::vector<ManagerEntry> roster;
    // The club names the roster was named from; absent when no human manager was found.
    std::optional<ClubNameMap> club_names;
};

// Finds the human managers' jobs, reporting the phase "scope". Never fails: what cannot be resolved is
// logged and left out.
DetectedScopes detect_managed_scopes(const MemorySource& memory, loadgame::LoadProgressContext& progress);

// The team a contract leads to, or why it leads to none.
Result<std::pair<std::uint32_t, TeamKind>>
check_team_class(const MemorySource& memory, std::uint64_t contract_vtable, std::uint64_t contract);

// The detected roster with the previous roster's manual entries appended, at most one per kind, and none
// of a kind the list already holds.
std::vector<ManagerEntry> collect_managed_scopes(const std::vector<ManagerEntry>& detected,
                                                 const std::vector<ManagerEntry>& previous);

// The id part of the save's id for one entry of the roster: its entity id, or "n" and the id for a national
// team whose id is also the club id of an entry, so the two saves never share an id.
std::string scope_save_id(const ManagerEntry& entry, const std::vector<ManagerEntry>& roster);

} // namespace tessary::reader

template <> struct tessary::json::Record<tessary::reader::ManagerEntry> {
    using T = tessary::reader::ManagerEntry;
    static constexpr std::string_view name = "ManagerEntry";
    static constexpr auto fields = std::tuple{
        field("entity_id", &T::entity_id),     field("club_id", &T::club_id),
        field("club_name", &T::club_name),     field("nation_id", &T::nation_id),
        field("nation_name", &T::nation_name), field("primary", &T::primary),
        field("manual", &T::manual),
    };
};

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "db/roster.hpp"
#include "loadgame/progress.hpp"
#include "reader/memory.hpp"
#include "reader/reputation_scans.hpp"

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

struct DetectedScopes {
    // Ascending by team id, a club before a national team of the same id.
    std::vector<db::ManagerEntry> roster;
    // The club names the roster was named from; absent when no human manager was found.
    std::optional<ClubNameMap> club_names;
};

// Finds the human managers' jobs, reporting the phase "scope". Never fails: what cannot be resolved is
// logged and left out.
DetectedScopes detect_managed_scopes(const MemorySource& memory, loadgame::LoadProgressContext& progress);

// The team a contract leads to, or why it leads to none.
Result<std::pair<std::uint32_t, TeamKind>>
check_team_class(const MemorySource& memory, std::uint64_t contract_vtable, std::uint64_t contract);

} // namespace tessary::reader

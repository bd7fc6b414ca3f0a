#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "synthetic/gate1_layout.hpp"
#include "synthetic/image.hpp"

// The staff selection of the FM27 world, laid out after every other share: the club the human manager
// manages, whose first team is his current team, whose role list names the holder of the search job (162,
// his context value at +0xDA) and of the rater job (150), both under contract with it, and whose first
// team's manager passes the first-team check; the rater job's holder answers true at his slot 0x1a8, so
// the club's rater is the staff member the score pick chooses for its senior team. The world records what the
// staff selection, the rater operations and the score entry's search context answer for it on the world's one
// date; and a club without a role list of its own, linked to a parent club whose list names the holder of a
// job without a parent path of its own, which the role holder walks on to; and a club whose first-team
// manager has a recent event about a person.
namespace tessary::testkit::synthetic {

enum class StaffRoutine {
    StaffSelectTeamRater,
    RaterOpsClubRater,
    RaterOpsFirstTeamManager,
    SearchContext,
    StaffSelectRoleHolder,
    EventListByDate,
    ManagerEventTerm,
};
std::string_view staff_routine_name(StaffRoutine routine);

// One recorded answer: the routine, its arguments after the memory source and the module base, and its
// answer: the words it gives (booleans as 0 or 1) or the refusal's text. Arguments and answers:
// - staff_select_team_rater: the team; the holder and the rater;
// - rater_ops_club_rater: the club; the rater;
// - rater_ops_first_team_manager: the club; whether the first team's manager answers an object;
// - search_context: today's day and year and the club (through the production rater operations); the
//   context value and the rater;
// - staff_select_role_holder: the club, the job, the team, must-find and accept (0 or 1); the holder;
// - event_list_by_date: the object and the day span; the events from the cut-off date on, newest first;
// - manager_event_term: the person's full object, the club and s (as signed 32 bits); the next s.
struct StaffCase {
    StaffRoutine routine = StaffRoutine::StaffSelectTeamRater;
    std::string what; // what the case shows
    std::vector<std::uint64_t> arguments;
    std::vector<std::uint64_t> answer; // empty: the refusal
    std::string refusal;
};

// The module pages of the staff selection's jump tables (0x4de5a58, 0x4ffe084 to 0x4fffdd0, 0x50013f8 and
// 0x500153c), a page each.
inline constexpr std::uint32_t FM27_STAFF_TABLE_PAGES[] = {0x4de5000, 0x4ffe000, 0x4fff000, 0x5001000};

// The search job holder's context value at +0xDA.
inline constexpr std::int16_t WORLD_SEARCH_CONTEXT = 120;

// Lays out the staff objects and gives the recorded cases, today being the day word and year stored at
// G 0x57ca3b8 and `managed_team` the human manager's current team (the reader's team object: its class
// pointer and id stay as they are; the club and the fields the staff pick reads are written beside them).
// Runs after every other share: it takes the season id at G 0x5820e58 and adds its persons to the alternative
// vector of the person table at G 0x5820778 (Gate 1's share sets the switch byte G 0x5820e20), and gives the
// date object at G 0x58262c0 (an earlier share's) the table the staff pick reads.
std::vector<StaffCase> lay_out_staff_world(ImageBuilder& builder, GameWriter& writer, G1StoredDate today,
                                           std::uint64_t managed_team);

} // namespace tessary::testkit::synthetic

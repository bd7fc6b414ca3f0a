#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "synthetic/gate1_layout.hpp"
#include "synthetic/image.hpp"

// The league stages of the FM27 world, laid out after every other share: a competition whose current stage
// is live (its competition's id is the season id at G 0x5820e58) and holds a 20-place league sub-stage of
// the game's league stage class, with settings (a quarter of low places, 3 places at the bottom and one
// above them, no block, no rules), a stage cache whose first entry keyed 0xff holds one cached slot, and a
// statistics object counting the teams of the competition; a club whose first team plays in it with its
// table record (positions 3, 17, 19 and 6), a current objective of kind 1 with its objective object and a
// vision list naming place 15 of the competition; a second competition of the same kind with a 22-place
// stage (2 places at the bottom, one above them), a club in it whose first team has no objective, and a
// player of that club (the objectives' player moving up) under contract with its first team. The world
// records what the stage routines, the league stage entry, the objectives walk and the links walk answer
// for them on the world's one date.
namespace tessary::testkit::synthetic {

enum class StageRoutine {
    StagePositionRecord,
    StageTeamPosition,
    LeagueStageEntry,
    ClubTeamsObjectives,
    PersonLinksNation,
};
std::string_view stage_routine_name(StageRoutine routine);

// One recorded answer: the routine, its arguments after the memory source and the module base, and its
// answer words, or the refusal's text when there are none. Arguments and answers:
// - stage_position_record: the stage, the index (a signed byte) and the team, with a default record, no
//   count slot and the A5 byte 0xff; the found byte, then the record's kind, position (as a byte),
//   first id and extra byte;
// - stage_team_position: the stage, the index, the team and the mode, with a default record and the A5
//   byte 0xff; the record's kind, position (as a byte) and first id;
// - league_stage_entry: the team and the competition (today's day word and year the world's); the record's
//   first id, second id, entry, position (as a byte), kind and target (as a byte);
// - walk_club_teams_objectives: the person's full object, the club, the club level byte and the score
//   (as signed 32 bits), the league stage callable the league stage entry on the world's date; the score;
// - walk_person_links_nation: the person's full object, the club, the current club, the mode and the score
//   (as signed 32 bits); the score.
struct StageCase {
    StageRoutine routine = StageRoutine::StagePositionRecord;
    std::string what; // what the case shows
    std::vector<std::uint64_t> arguments;
    std::vector<std::uint64_t> answer; // empty: the refusal
    std::string refusal;
};

// The module page of the position kinds' switch (G 0x4df0f14) and the stage kinds' ranks (G 0x4df0ea4).
inline constexpr std::uint32_t FM27_STAGE_TABLE_PAGES[] = {0x4df0000};

// Lays out the league stages and gives the recorded cases, today being the day word and year stored at
// G 0x57ca3b8. Runs after every other share: it takes the season id at G 0x5820e58 (the staff share's), keeps
// the switch byte G 0x5820e20 (Gate 1's, 1: competitions are looked up in the table's alternative array)
// and gives the date object at G 0x58262c0 (an earlier share's, whose table holds slot 0x28) a table that
// also holds the slots 0x318 and 0x320 the team stage position checks.
std::vector<StageCase> lay_out_stage_world(ImageBuilder& builder, GameWriter& writer, G1StoredDate today);

} // namespace tessary::testkit::synthetic

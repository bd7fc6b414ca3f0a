#pragma once

#include <cstdint>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// Whether a team of one club may be paired with a counterpart club for a player moving between them: the
// game's fixed list of excluded club pairs and its switch over club 775's counterparts, its continent and
// region rules for particular club ids, the table owner's table sorted by club id whose rows list
// counterpart nations with age windows, and the club's three tables keyed by the counterpart's id, its
// region id and its continent. Everything is read; nothing is written.
namespace tessary::interest27::native {

// The switch over club 775's counterparts (ids 5 to 146) and the case that excludes the pair (reference
// RVAs).
inline constexpr std::uint64_t CLUB_775_JUMP_TABLE_RVA = 0x4dc2ea8;
inline constexpr std::uint64_t CLUB_775_EXCLUDED_CASE_RVA = 0xec1f95;
// The person class whose slot 0x660 the region rules accept for a team of +0xa8 above 8000.
inline constexpr std::uint64_t PERSON_SLOT_660_RVA = 0x5ff7a0;
// The largest byte span of the table owner's sorted table (rows of 32 bytes): 999,999 rows and 31 bytes.
inline constexpr std::int64_t MAX_SORTED_TABLE_SPAN = 31'999'999;
// The most rows of a sorted row's sub-rows and of a club's table C.
inline constexpr std::uint64_t MAX_TABLE_ROWS = 100'000;

// Whether `team` (of its club, through team_club) may be paired with `counterpart` (a club entry). The
// table owner holds the sorted table at +0x650/+0x658; `other_team` (the player's present team) and
// `person_sub` (the player's person sub-object, whose +0x8 holds the virtual-base pointer) may be 0.
Ported<bool> club_team_table(const reader::MemorySource& source, const EvalContext& context,
                             std::uint64_t table_owner, std::uint64_t team, std::uint64_t counterpart,
                             std::uint64_t other_team, std::uint64_t person_sub);

// Whether the pair of club ids is excluded outright: the fixed pairs, club 775's switch over counterparts
// 5 to 146, and, with `person_flag` set, teams 122986 and 1570.
Ported<bool> club_pair_excluded(const reader::MemorySource& source, std::uint64_t module_base,
                                std::uint32_t club_id, std::uint32_t counterpart_id, bool person_flag,
                                std::uint32_t team_id);

// Whether the team has a club and a competition whose signed byte +0x1aa is above `threshold`.
Ported<bool> team_competition_above(const reader::MemorySource& source, std::uint64_t team,
                                    std::int32_t threshold);

// The team's competition, with whether the team has both a club and a competition.
struct TeamCompetitionPair {
    bool both = false;
    std::uint64_t competition = 0;
    bool operator==(const TeamCompetitionPair&) const = default;
};
Ported<TeamCompetitionPair> team_competition_pair(const reader::MemorySource& source, std::uint64_t team);

// The key of a row of a club's tables A and B: the id of the object at row +8, -1 when there is none.
Ported<std::int32_t> club_row_key(const reader::MemorySource& source, std::uint64_t row);

// The key of a row of the table owner's sorted table: its club id at +0.
Ported<std::int32_t> sorted_row_key(const reader::MemorySource& source, std::uint64_t row);

// The age window of a club-table row with a person: true when the window is open (maximum above 44 and
// minimum below 15) or holds the person's age; outside it, bit 0 of team_manager_check when `code` is 254
// or positive as a signed byte, else false.
Ported<bool> row_age_window(const reader::MemorySource& source, const EvalContext& context,
                            std::uint64_t team, std::uint64_t person_sub, std::uint8_t code,
                            std::int8_t maximum, std::int8_t minimum);

// The manager test of a sorted table's sub-row: true goes on to the club tables, false answers false.
// Bit 0 of team_manager_check set goes on; otherwise a code ("G row +4") below 1 answers false and the
// manager test decides once more.
Ported<bool> row_person_check(const reader::MemorySource& source, std::uint64_t module_base,
                              std::uint64_t team, std::uint64_t sub_row);

} // namespace tessary::interest27::native

#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "synthetic/gate1_pairing_layout.hpp"
#include "synthetic/person_layout.hpp"

// The score routines' share of the FM27 world, beside Gate 1's: clubs with and without first teams (one
// whose first team's manager keeps a current record of kind 1, one whose first team is no club team),
// clubs whose links form a chain and a cycle, persons with contracts of the three contract classes and
// score cache entries, the club table, the score cache pool's guard and the position share table; clubs
// with IDN records (fresh, null and of level 0), level blocks, first teams in competitions and nations
// with entry arrays, whose young candidates a rater with a club job and an attribute list scores, the
// candidates' position blocks, the two position jump tables and the level case's constants. The
// person table and its switch byte are Gate 1's. The world records what the routines answer for them,
// worked out from how they are laid out.
namespace tessary::testkit::synthetic {

// The pages of the FM27 module (reference RVAs) that hold the club level routines' constants (the level
// case's, its high bound and the nation table) and the two jump tables of a person's main position.
inline constexpr std::uint32_t FM27_SCORE_CONSTANT_PAGES[] = {0x4c00000, 0x4c01000, 0x4dde000, 0x4e3b000};

// The ported routines the score share of the world records answers of.
enum class ScoreRoutine {
    ScoreClubEntry,
    ScoreCacheRead,
    PersonContractTeam,
    ClubLinkWalk,
    ScoreCacheLookup,
    ClubIdnLevel,
    ClubLevelCase,
    ClubNationEntry,
};
std::string_view score_routine_name(ScoreRoutine routine);

// One recorded answer: the routine, its arguments after the memory source and the module base (for
// score_club_entry: the context's person (the full object), club, rater (0: none), today's day and year,
// the routine run in the checking cache mode with the production rater table; for score_cache_read: the
// person, the club of the TEAM (0: none) and the rater (0: none); for person_contract_team: the person;
// for club_link_walk: the person's contract-slot holder and the club; for score_cache_lookup: the person,
// the TEAM, the rater (0: none), today's day and year, the routine run in the checking cache mode with the
// production rater table; for club_idn_level: the club; for club_level_case: the club, the level kind and
// the level, the signed 32-bit level zero-extended; for club_nation_entry: the context's person, the club
// and the value, zero-extended as the level), and its answer: a value (the club level, the cached
// level of a hit, the club or the contract found, the SCORE level, the club's level sign-extended), none
// (no value and no refusal: a miss, no club or no contract), or the refusal's text.
struct ScoreCase {
    ScoreRoutine routine = ScoreRoutine::ScoreClubEntry;
    std::string what; // what the case shows
    std::vector<std::uint64_t> arguments;
    std::optional<std::uint64_t> value;
    std::string refusal; // when there is no value; empty for none
};

// Lays out the score objects and globals of the FM27 world (the module needs add_fm27_sections, and
// Gate 1's world its person table and globals: `person_table` is that table's pairings in its order) on
// the world's date; gives the recorded cases.
std::vector<ScoreCase> lay_out_score_world(GameWriter& writer, std::uint64_t module_base,
                                           std::uint16_t today_day, std::uint16_t today_year,
                                           std::span<const G1Pairing> person_table);

} // namespace tessary::testkit::synthetic

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "synthetic/gate1_pairing_layout.hpp"
#include "synthetic/image.hpp"
#include "synthetic/person_layout.hpp"

// The FM27 world's module spans the reference build's RVAs that the ported routines name, and holds the
// objects Gate 1's routines read beside what the reader reads: persons of both layouts with player lists,
// nations with rule lists and dated entries, clubs, teams and contracts with clauses, and the game globals.
// The world records what each routine answers for them, worked out from how they are laid out.
namespace tessary::testkit::synthetic {

// The FM27 module's sections past its standard ones (RVAs of the reference build): code up to past the
// person classes' last implementation (0x3b58210), the global date at 0x4bff83c, the pages of the jump
// tables at 0x4de2f7c (the team age limit's), 0x4ec2660 (the stage rules') and 0x4f050b0 (the kind list's),
// the rater routines' constant pages (rater_world.hpp), constants and jump tables past 0x506c5bc, and the
// globals from today's date (0x57ca3b8) to past the competition cache (0x58333e0). The jump tables have a
// page each rather than one constants section reaching down to them: whoever indexes the module's classes
// copies its data sections whole, so they stay small.
inline constexpr std::uint32_t FM27_CODE_RVA = 0x500000;
inline constexpr std::uint32_t FM27_CODE_END = 0x3b5a000;
inline constexpr std::uint32_t FM27_DATE_GLOBAL_RVA = 0x4bff000;
inline constexpr std::uint32_t FM27_AGE_TABLE_PAGE_RVA = 0x4de2000;
inline constexpr std::uint32_t FM27_KIND_TABLE_PAGE_RVA = 0x4f05000;
// The page of the stage rules' jump table at 0x4ec2660 (rules_world.hpp).
inline constexpr std::uint32_t FM27_RULE_TABLE_PAGE_RVA = 0x4ec2000;
inline constexpr std::uint32_t FM27_CONSTANTS_RVA = 0x506c000;
inline constexpr std::uint32_t FM27_CONSTANTS_END = 0x506e000;
inline constexpr std::uint32_t FM27_GLOBALS_RVA = 0x57ca000;
inline constexpr std::uint32_t FM27_GLOBALS_END = 0x5834000;
void add_fm27_sections(ImageBuilder& builder);

// Where the game keeps today's date (day word, then year word) in the FM27 module.
inline constexpr std::uint32_t FM27_TODAY_RVA = 0x57ca3b8;

// Where the module holds its stand-in for the game's Gate 1 routine (testkit/routines/gate1_standin.S,
// which answers from the club's byte at +0x178), in the code section.
inline constexpr std::uint32_t FM27_GATE1_RVA = 0xb20a20;

// The ported routines the world records answers of.
enum class Gate1Routine { PersonAge, Gate1Rules, G1PlayerList, Gate1Clauses, Gate1Entry };
std::string_view gate1_routine_name(Gate1Routine routine);

// One recorded answer: the routine, its arguments after the memory source and the module base (for
// person_age: the full person object, today's day and year; for gate1_rules: the nation and the object
// under test; for g1_player_list: the person sub-object and the nation; for gate1_clauses: the person
// sub-object and the team, the context carrying today's date; for gate1_entry: the full person object,
// the club joined, today's day and year), and its answer: a value (booleans 0 or 1) or the refusal's
// text. A refused gate1_entry case also records what the stand-in Gate 1 routine answers in the
// refusal's place when the interpreted Gate 1 is armed.
struct Gate1Case {
    Gate1Routine routine = Gate1Routine::PersonAge;
    std::string what; // what the case shows
    std::vector<std::uint64_t> arguments;
    std::optional<std::uint64_t> value;
    std::string refusal; // when there is no value
    std::optional<std::uint64_t> interpreted;
};

// Lays out the Gate 1 objects and globals of the FM27 world (the module needs add_fm27_sections) on the
// world's date, with the game singleton at G 0x580ea58, the jump tables at K 0x4de2f7c (35 entries) and
// K 0x4f050b0 (475 entries) and the stand-in Gate 1 routine; gives the recorded cases, and the pairings
// the person table at G 0x5820778 lists, in its order, when `person_table` is given.
std::vector<Gate1Case> lay_out_gate1_world(GameWriter& writer, std::uint64_t module_base,
                                           std::uint16_t today_day, std::uint16_t today_year,
                                           std::vector<G1Pairing>* person_table = nullptr);

} // namespace tessary::testkit::synthetic

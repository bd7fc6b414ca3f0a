#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "reader/record.hpp"
#include "synthetic/gate1_layout.hpp"
#include "synthetic/image.hpp"

// The dates, ages and contract kinds of the FM27 world, laid out on the players the reader reads: a few of
// the world's players become persons of the ported routines' layout in place (their class pointer a table
// of the player class whose locator places the full object below it, the full object's vbptr, the
// vtordisp below the class pointer), so that the person the routines take is the player the reader reads,
// his birth date, nation and contract the reader's. The contract gets a class of the contract kinds with
// its date and kind getters, the player's team as its team and the expiry the reader finds as the game's
// contract date; clubs beside the player's own tie to it through a club link or end the chain. The
// world records what the routines answer for them on the world's one date, today's date at G 0x57ca3b8
// (the date the reader finds through the game's date instruction; the date mode byte G 0x581c351 of Gate
// 1's share is 0, so the game reads today there).
namespace tessary::testkit::synthetic {

// A person laid out on a player: his class table has a slot for every person slot, up to the last one
// (0x680); the person base lies at the anchor + 0x18, his nation at its + 0x48 (the reader's nation
// pointer) and his contract at its + 0x88.
inline constexpr std::size_t CLASS_TABLE_SLOTS = 0x688 / 8;
inline constexpr std::uint64_t BASE_ABOVE_ANCHOR = 0x18;
inline constexpr std::uint64_t NATION_ABOVE_ANCHOR = BASE_ABOVE_ANCHOR + 0x48;
inline constexpr std::uint64_t CONTRACT_ABOVE_ANCHOR = BASE_ABOVE_ANCHOR + 0x88;

enum class FoundationRoutine {
    ReadGameToday,
    ReadGameDate,
    ReadPersonDob,
    PersonAgeYears,
    PersonAge,
    WholeYearsBetween,
    ContractVt88,
    KnownClassCall,
    DaysToToday,
    DaysSinceGameDate,
    ContractDate,
    ContractDateUnset,
    ContractExpiryNear,
    ClubLinkChain,
    RttiDynamicCast,
    PersonMainContract,
    PersonTeam,
    PersonCompleteObject,
};
std::string_view foundation_routine_name(FoundationRoutine routine);

// Where the class pointer at a person's anchor - 8 lies in his full object: the offset his class table's
// locator gives. With it the 0x166 family's vtordisp is 0, the team of the person's slot 0x228 (O + 0x130) is
// the player's team below his anchor (anchor - 0x160), and the full object's vbptr lies in the gap below
// the player's record (anchor - 0x288), which the array's first record has not.
inline constexpr std::uint32_t PLAYER_PERSON_TABLE_OFFSET = 0x288;

// One recorded answer: the routine, its arguments after the memory source (and the module base, for the
// routines that take one), and its answer: a value, the refusal's text, or neither (whole_years_between's
// "nothing"). `uid` names the player whose person the case reads (0: none). Arguments:
// - read_game_today: none; the value is the day word in the low 16 bits and the year above;
// - read_game_date: the address of the date; the value as read_game_today's;
// - read_person_dob: the person's sub-object S (the player's anchor - 8) and the class family (1 for the
//   0x3b5 family); the value is the birth date's address;
// - person_age_years: S, the class family, today's day word and year;
// - person_age: the full object, today's day word and year;
// - whole_years_between: the birth day and year, today's day word and year;
// - contract_vt88: the contract (the pointer at the person base + 0x88, 0 for a player without one);
// - known_class_call (the person's slot 0x1c8): S; the value is the player's nation object, the pointer
//   the reader reads at his anchor + 96;
// - days_to_today: the address of the date (the birth date); days_since_game_date: its day and year; the
//   value is the signed day count, sign-extended;
// - contract_date, contract_date_unset and contract_expiry_near: the contract; the date as read_game_today's,
//   the booleans as 0 or 1;
// - club_link_chain: S (the person's base at vbtable byte 4 plus 8) and the club; the value is the contract
//   (0: none);
// - rtti_dynamic_cast: S, whose class table's locator, hierarchy and base record the cast walks; the player
//   class is no objective entry, so the value is 0;
// - person_main_contract: S; the value is the team of his main contract (his own team), 0 for a free agent
//   (a contract of another class than the plain one refuses);
// - person_vcall_228 (the person's team) and person_vcall_680 (the complete object): S; the values are the
//   player's team below his anchor (0 for a free agent) and the full object.
struct FoundationCase {
    FoundationRoutine routine = FoundationRoutine::ReadGameToday;
    std::string what; // what the case shows
    std::uint32_t uid = 0;
    std::vector<std::uint64_t> arguments;
    std::optional<std::uint64_t> value;
    std::string refusal; // when there is no value
};

// Lays out the persons on players of `players` (the world's players as a full read gives them, laid out
// already, their contracts readable through the builder), each role of the world on the first player who
// fits it (a small world leaves out the roles none fits), and gives the recorded cases, today being the day
// word and year stored at G 0x57ca3b8. Allocates the class tables in the module's read-only data and the
// persons' tables on the heap, so it runs after everything else the reader reads is laid out.
std::vector<FoundationCase> lay_out_foundation_world(ImageBuilder& builder, GameWriter& writer,
                                                     std::span<const reader::NativePlayer> players,
                                                     G1StoredDate today);

} // namespace tessary::testkit::synthetic

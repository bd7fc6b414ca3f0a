#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "synthetic/person_layout.hpp"

// The interest modifiers' share of the FM27 world, beside Gate 1's, the score routines' and the rater
// estimates': persons with relation vectors, link vectors (type-3 and type-9 links, resolved and not), PREV
// clubs of the same and of another nation, the person base's weight bytes, +0x260 and +0x262 values and
// dated person records; clubs with relation vectors, first teams with values, managers and competitions of
// given reputations and ids; nations with their entries, ids, continents and level bytes; contracts with
// history rings (dated and undated items, wrapping past slot 9), clause lists, kind bytes and the slot
// targets of the contract class; the contract level's kind table. The world records what the modifiers and
// the routines they are built from answer for them, worked out from how they are laid out.
namespace tessary::testkit::synthetic {

// The ported routines the modifier share of the world records answers of.
enum class ModifierRoutine {
    ClubRelationsStep,
    PersonRelations,
    PersonRelationsLinks,
    ClubPersonRelations,
    RejoinPathRelations,
    ClubTeamValue,
    ContractByte57,
    ContractRingMatch,
    ContractRingType12,
    PersonC262,
    RejoinPathClubMove,
    PersonLinksNation,
    RejoinPathNation,
    ContractHasClause,
    ContractLevel,
    RaterBoost,
    PersonNationViaLeague,
    ManagerFlag6a0,
    RuleG3,
    DaysSincePersonDate,
    PersonTeam,
    Team0CompetitionIs11,
};
std::string_view modifier_routine_name(ModifierRoutine routine);

// The constants' pages of the FM27 module (reference RVAs), each one page: the contract level's kind table
// lies there.
inline constexpr std::uint32_t FM27_MODIFIER_CONSTANT_PAGES[] = {0x5046000};

// The level of a contract's team and person the club-move cases take (eval_contract_team_person's answer).
inline constexpr std::uint8_t CLUB_MOVE_TEAM_PERSON_LEVEL = 10;

// The contract inputs of rule G3's cases beside its date: its first flag off, its second on, usable, of kind
// 0, its flag word's bit 0 set and a second date that is set.
inline constexpr std::uint16_t G3_CONTRACT_SECOND_DAY = 10;
inline constexpr std::uint16_t G3_CONTRACT_SECOND_YEAR = 2025;

// One recorded answer: the routine, its arguments after the memory source and the module base, and its
// answer: a value (the score, the team value, the byte, the level, the days, the team, booleans and rule G3's
// decision as 0 or 1) or the refusal's text. The routines taking a context take it on the world's date:
// - the modifiers of a running score: the context's person (the full object) and club, then the score (a
//   signed 32-bit value sign-extended); person_relations and person_links_nation take the PREV club first;
//   person_c262 takes the club moved from and the move kind before the score, person_nation_via_league the
//   kind, nation A, the league entry and nation B;
// - contract_level: the context's person and club, then the contract; rater_boost those, the move kind and
//   the value;
// - club_team_value and team0_competition_is_11: the club; the contract checks: the contract (and the
//   clause type); days_since_person_date and person_team: the person base; manager_flag_6a0: the manager;
// - rule G3: the club Z the person is with, the evaluated club, the person's relation record (0: he holds
//   none), his sub-object and the contract whose date at +0x48 is weighed against today's (0: no contract
//   applies; its other inputs are the G3_CONTRACT_ ones).
// The club-move cases and contract_level's are worked out with the contract's team-and-person level handed
// to the calling thread as CLUB_MOVE_TEAM_PERSON_LEVEL.
struct ModifierCase {
    ModifierRoutine routine = ModifierRoutine::ClubRelationsStep;
    std::string what; // what the case shows
    std::vector<std::uint64_t> arguments;
    std::optional<std::int64_t> value;
    std::string refusal; // when there is no value
};

// Lays out the modifiers' objects of the FM27 world (the module needs add_fm27_sections, which adds the
// constants' pages) on the world's date, after every other share of the world, whose constant K 0x4c074f4
// (the rater share's 0.5) the nation-change and nationality cases weigh by; gives the recorded cases.
std::vector<ModifierCase> lay_out_modifier_world(GameWriter& writer, std::uint64_t module_base,
                                                 std::uint16_t today_day, std::uint16_t today_year);

} // namespace tessary::testkit::synthetic

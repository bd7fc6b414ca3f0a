#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "synthetic/person_layout.hpp"

// The club evaluator's hooks' share of the FM27 world, after every other share: candidates free of contract
// and under contract at another club, with event vectors (the event codes of the game's event jump table,
// the reputation and loyalty events, kinds 6 to 11, flagged and earlier events) and negotiation lists; the
// contract manager with an empty negotiation vector (and a second one, not the game's, with a negotiation);
// contracts with history rings of undated items (s from -3 to 2, the ring item types the searches look
// for, codes), end dates and flag bytes; clubs with parent links and link flags, nations, finance records,
// first teams with their ids, values, managers and competitions (nation entries, reputations, stage
// objects); competition objects with season records, markers, trees and chains of children; the club
// switch's table (lay_out_switch_table) and the special team ids. The world
// records what the hooks and the routines they are built from answer for them, worked out from how they
// are laid out.
namespace tessary::testkit::synthetic {

// The switch table's page and the one it runs into (reference RVAs).
inline constexpr std::uint32_t FM27_HOOK_CONSTANT_PAGES[] = {0x4dd9000, 0x4dda000};

// What the test hands the calling thread as the club nation finance test's answer (for the manager level
// path's flag pair).
inline constexpr std::uint8_t HOOK_NATION_FINANCE_ANSWER = 1;

// The routines the hook share of the world records answers of.
enum class HookRoutine {
    HookClubLinks,
    HookJumpTable,
    ObjectChildrenWalk,
    ObjectFirstChild,
    StageDatesBefore,
    ClubFinanceCompetition,
    CandidateOfferPath,
    NegotiationGuard,
    SpecialTeamHook,
    NationReputationVeto,
    TeamManager,
    ContractEndDate,
    ClubListGuard,
    YouthGuard,
    ContractFlagHook,
    TeamValueGuard,
    ContractRingGuard,
    ContractRingPaths,
    ContractExpiryGuard,
    ManagerLevelPath,
};
std::string_view hook_routine_name(HookRoutine routine);

// One completed run of an enumeration of the ring guard's unknown points: the option indexes that steered
// it and its answer.
struct HookPath {
    std::vector<std::uint32_t> prefix;
    std::optional<std::int64_t> value;
    std::string refusal;
    bool operator==(const HookPath&) const = default;
};

// One recorded answer: the routine, its arguments after the memory source (and the module base, which the
// routines taking one take), and its answer: a value (booleans as 0 or 1, dates packed as the year in the
// high half and the day word in the low, a passing guard as 0), none (neither a value nor a refusal) or the
// refusal's text. The hooks take a context on the world's date whose person and club come first:
// - hook_club_links: clubs A and B; hook_jump_table: the id; the date walks: the object (stage_dates_before
//   then the day and year); club_finance_competition: the club; negotiation_guard: the contract manager,
//   the person sub-object and the club; team_value_guard: the evaluated club and the current club;
// - candidate_offer_path: person, club, mode, flags, score;
// - special_team_hook, club_list_guard, contract_flag_hook: person, club, the current club; youth_guard
//   those and the score; nation_reputation_veto those, the mode and the nation entry through which the
//   candidate's team's club belongs to its nation (what the test hands the calling thread as
//   team_club_nation's answer); team_manager: the team; contract_end_date: the contract; contract_ring_guard:
//   person, club, the contract, the current club, answered outside an enumeration; contract_ring_paths: the
//   same, answered by the paths the oracle's driver runs; contract_expiry_guard: person, club;
// - manager_level_path: person, club, rater, the flag pair's validity and value, then u (sign-extended);
//   `flags_after` is the pair as the path leaves it, with the club nation finance test answering
//   HOOK_NATION_FINANCE_ANSWER.
// The contexts' mode is the verdict's, 4, unless the arguments give one.
struct HookCase {
    HookRoutine routine = HookRoutine::HookClubLinks;
    std::string what; // what the case shows
    std::vector<std::uint64_t> arguments;
    std::optional<std::int64_t> value;
    std::string refusal; // when there is no value; empty for none
    std::vector<HookPath> paths;
    std::optional<std::pair<std::int32_t, std::int32_t>> flags_after;
};

// Lays out the hooks' objects and globals of the FM27 world (the module needs add_fm27_sections, which adds
// the switch table's pages) on the world's date, after every other share of the world (whose mode bytes
// G 0x581c353 = 1 and G 0x581c351 = 0, fixed date K 0x4bff83c = day 1 of 1900 and today's date they keep);
// gives the recorded cases.
std::vector<HookCase> lay_out_hook_world(GameWriter& writer, std::uint64_t module_base,
                                         std::uint16_t today_day, std::uint16_t today_year);

} // namespace tessary::testkit::synthetic

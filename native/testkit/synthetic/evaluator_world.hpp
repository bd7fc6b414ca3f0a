#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "reader/record.hpp"
#include "synthetic/gate1_layout.hpp"
#include "synthetic/image.hpp"

// The evaluators of the FM27 world, laid out on players the reader reads (as the foundation's share does, on
// players no earlier share took), evaluated against the human manager's club: a free agent whose person
// evaluation runs through every one of its terms (the club has fallen out with his previous club, which
// rules him out at the relations term; every later term passes the score on), also through the entry into
// the game's SCORE routine that the oracle enumerates; and a player under contract for whom each of the club
// evaluator's three bonus entries raises the score (his contract's listing byte sets bit 0, his current club
// has no manager and the window test lets him go, and the game's contract switch lets the contract-test entry
// add his reputation), also through the entry into SCORE, where the walk hands him to the club evaluator (his
// current club is neither none nor the club), and whose evaluation there completes once the context carries
// the club's rater. The persons' figures are the reader's: C +0x260 and C +0x262
// are the current and world reputations, C +0x150 the first position familiarity. The world records the
// answers, worked out by hand from the routines' rules.
namespace tessary::testkit::synthetic {

enum class EvaluatorRoutine {
    PersonEvaluator,
    ContractBonusEntry,
    CurClubBonusEntry,
    ContractInputsBonusEntry,
    ScoreEnumeration,
};
std::string_view evaluator_routine_name(EvaluatorRoutine routine);

// One recorded answer: the routine, its arguments and its answer (a score) or the refusal's text. `uid`
// names the player whose person the case reads. The context is the person's and the club's (the human
// manager's club) on the world's date, with the world's module base, flags 0, mode 4 and the fifth
// argument 0. Arguments:
// - person_evaluator: the person's full object and the club (the production table of terms);
// - contract_bonus_entry: the person, the club, the contract and the score (signed 32 bits);
// - cur_club_bonus_entry: the person, the club, the current club and the score;
// - contract_inputs_bonus_entry: the person, the club and the score;
// - score_enumeration (the oracle's enumeration of the entry into the game's SCORE routine, on the context
//   with the mode 0: the entry hands its walk the mode 4 itself): the person, the club and, when given, the
//   club's rater the context carries (the search context's; none without it); the answer is `paths`, one
//   per completed run in the enumeration's order.
struct EvaluatorPath {
    std::vector<std::uint32_t> prefix; // the option indexes that steered the run
    bool lowest = false;               // the lowest score
    std::optional<std::int64_t> value; // otherwise the value, or neither: the refusal
    std::string refusal;
    bool operator==(const EvaluatorPath&) const = default;
};
struct EvaluatorCase {
    EvaluatorRoutine routine = EvaluatorRoutine::PersonEvaluator;
    std::string what; // what the case shows
    std::uint32_t uid = 0;
    std::vector<std::uint64_t> arguments;
    std::optional<std::int64_t> value;
    std::string refusal; // when there is no value
    std::vector<EvaluatorPath> paths;
};

// The context's mode and fifth argument the cases are evaluated with.
inline constexpr std::uint8_t EVALUATOR_WORLD_MODE = 4;

// Lays out the evaluators' objects on players of `players` (the world's players as a full read gives them,
// laid out already) that are not in `taken`, and gives the recorded cases, today being the day word and
// year stored at G 0x57ca3b8, the club the one of `managed_team` (the staff share's club of the human
// manager's current team) and `club_rater` the rater its search context names. Runs after every other
// share but the verdicts'.
std::vector<EvaluatorCase> lay_out_evaluator_world(ImageBuilder& builder, GameWriter& writer,
                                                   std::span<const reader::NativePlayer> players,
                                                   const std::set<std::uint32_t>& taken, G1StoredDate today,
                                                   std::uint64_t managed_team, std::uint64_t club_rater);

} // namespace tessary::testkit::synthetic

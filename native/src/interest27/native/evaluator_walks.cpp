/*
 * Routes five questions of the evaluators either to an answer installed on the running thread or,
 * when none is installed, to the ported routine that works it out from memory. Each question has
 * one thread-local slot, empty at first, which the entry function looks at on every call that gets
 * past its early exits. The Scoped classes fill a slot for their lifetime and put the former
 * content back when they end, so they must end on the thread that created them and in reverse
 * order of creation.
 */
#include "interest27/native/evaluator_walks.hpp"

#include <utility>

#include "core/result.hpp"
#include "interest27/native/club_nation_eligibility.hpp"
#include "interest27/native/club_teams_objectives.hpp"
#include "interest27/native/league_stage_entry.hpp"
#include "interest27/native/person_links_nation.hpp"
#include "interest27/native/person_team_competition.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace evaluator_walks {

// Returned by reference so that the scoped class can swap the content in place. The slot is made
// on a thread's first use, and an answer installed on one thread is not seen by another.
ClubNationFinanceAnswer& finance_answer() {
    thread_local ClubNationFinanceAnswer answer;
    return answer;
}
ClubTeamsObjectivesAnswer& objectives_answer() {
    thread_local ClubTeamsObjectivesAnswer answer;
    return answer;
}
PersonLinksNationAnswer& links_answer() {
    thread_local PersonLinksNationAnswer answer;
    return answer;
}
PersonTeamCompetitionAnswer& competition_answer() {
    thread_local PersonTeamCompetitionAnswer answer;
    return answer;
}
LeagueStageAnswer& stage_answer() {
    thread_local LeagueStageAnswer answer;
    return answer;
}

} // namespace evaluator_walks
} // namespace

// The ported routine's bool becomes 1 or 0, while an installed answer's byte is returned unchanged
// and may hold other values.
Ported<std::uint8_t> club_nation_finance(const reader::MemorySource& source, const EvalContext& context) {
    const ClubNationFinanceAnswer& answer = evaluator_walks::finance_answer();
    if (!answer) {
        const bool eligible = TRY(club_nation_eligibility(source, context));
        return static_cast<std::uint8_t>(eligible ? 1 : 0);
    }
    return answer(source, context);
}

Ported<std::int32_t> walk_club_teams_objectives(const reader::MemorySource& source,
                                                const EvalContext& context, std::uint8_t club_level,
                                                const StageCallback& stage, std::int32_t score) {
    // Comes before the slot is looked at, so an installed answer is not asked either. A score of
    // exactly -100'000 still goes on; -100'001 comes back as it was given.
    if (club_level < 5 || score < -100'000) return score;
    const ClubTeamsObjectivesAnswer& answer = evaluator_walks::objectives_answer();
    if (!answer) return club_teams_objectives_walk(source, context, club_level, stage, score);
    return answer(source, context, club_level, stage, score);
}

// Has no early exit of its own: the score is handed on however low it is.
Ported<std::int32_t> walk_person_links_nation(const reader::MemorySource& source, const EvalContext& context,
                                              std::uint64_t current_club, std::uint8_t mode,
                                              std::int32_t score) {
    const PersonLinksNationAnswer& answer = evaluator_walks::links_answer();
    if (!answer) return person_links_nation_walk(source, context, current_club, mode, score);
    return answer(source, context, current_club, mode, score);
}

Ported<std::int32_t> eval_person_team_competition(const reader::MemorySource& source,
                                                  const EvalContext& context, std::uint8_t club_level,
                                                  std::uint8_t mode, std::int32_t score) {
    // One point tighter than the exit of the club teams walk: -100'000 is returned untouched here,
    // and -99'999 is still evaluated.
    if (score < -99'999) return score;
    const PersonTeamCompetitionAnswer& answer = evaluator_walks::competition_answer();
    if (!answer) return person_team_competition_penalty(source, context, club_level, mode, score);
    return answer(source, context, club_level, mode, score);
}

Ported<StageRecord> league_stage_entry(const reader::MemorySource& source, std::uint64_t module_base,
                                       std::uint16_t day, std::uint16_t year, std::uint64_t team,
                                       std::uint64_t competition) {
    const LeagueStageAnswer& answer = evaluator_walks::stage_answer();
    // The call with four arguments picks the ported overload and not this function. The day and
    // year are dropped on that path; they reach just an installed answer.
    if (!answer) return league_stage_entry(source, module_base, team, competition);
    return answer(source, module_base, day, year, team, competition);
}

// The exchange installs the new answer and keeps the old one in a single step, which lets scopes
// nest. Installing an empty answer brings the ported routine back for the length of the scope.
ScopedClubNationFinance::ScopedClubNationFinance(ClubNationFinanceAnswer answer)
    : previous_(std::exchange(evaluator_walks::finance_answer(), std::move(answer))) {}
// Writes to the slot of the thread that runs the destructor. If the kept answer was empty, the
// ported routine takes over again.
ScopedClubNationFinance::~ScopedClubNationFinance() {
    evaluator_walks::finance_answer() = std::move(previous_);
}

// While this lives, the installed answer also receives the stage callback, and so decides itself
// whether to call it.
ScopedClubTeamsObjectives::ScopedClubTeamsObjectives(ClubTeamsObjectivesAnswer answer)
    : previous_(std::exchange(evaluator_walks::objectives_answer(), std::move(answer))) {}
ScopedClubTeamsObjectives::~ScopedClubTeamsObjectives() {
    evaluator_walks::objectives_answer() = std::move(previous_);
}

ScopedPersonLinksNation::ScopedPersonLinksNation(PersonLinksNationAnswer answer)
    : previous_(std::exchange(evaluator_walks::links_answer(), std::move(answer))) {}
ScopedPersonLinksNation::~ScopedPersonLinksNation() {
    evaluator_walks::links_answer() = std::move(previous_);
}

ScopedPersonTeamCompetition::ScopedPersonTeamCompetition(PersonTeamCompetitionAnswer answer)
    : previous_(std::exchange(evaluator_walks::competition_answer(), std::move(answer))) {}
ScopedPersonTeamCompetition::~ScopedPersonTeamCompetition() {
    evaluator_walks::competition_answer() = std::move(previous_);
}

// The one scope here whose answer yields a stage record and not a number; it is also given the
// date that the ported routine does without.
ScopedLeagueStageEntry::ScopedLeagueStageEntry(LeagueStageAnswer answer)
    : previous_(std::exchange(evaluator_walks::stage_answer(), std::move(answer))) {}
ScopedLeagueStageEntry::~ScopedLeagueStageEntry() {
    evaluator_walks::stage_answer() = std::move(previous_);
}

} // namespace tessary::interest27::native

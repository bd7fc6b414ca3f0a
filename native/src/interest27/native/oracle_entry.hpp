#pragma once

#include <cstdint>
#include <ostream>

#include "interest27/native/club_eval_ops.hpp"
#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The entry through which the oracle evaluates the game's SCORE routine for one person and one club: the
// club checks that open the routine, the person and contract walk that decides the person's current club,
// and the hand-over to the person or club evaluator. Where the walk stops at a branch it does not carry out,
// the game's own routine is asked of the interpreter instead.
namespace tessary::interest27::native {

// The SCORE answer: the lowest score (the club ranks the person below every scored one) or a value.
class ScoreOutcome {
public:
    static constexpr ScoreOutcome lowest() { return ScoreOutcome(true, 0); }
    static constexpr ScoreOutcome of(std::int32_t value) { return ScoreOutcome(false, value); }

    constexpr bool is_lowest() const { return lowest_; }
    // The value; 0 for the lowest score.
    constexpr std::int32_t value() const { return value_; }

    friend constexpr bool operator==(const ScoreOutcome&, const ScoreOutcome&) = default;
    friend std::ostream& operator<<(std::ostream& out, const ScoreOutcome& outcome) {
        if (outcome.lowest_) return out << "lowest";
        return out << "value " << outcome.value_;
    }

private:
    constexpr ScoreOutcome(bool lowest, std::int32_t value) : lowest_(lowest), value_(value) {}

    bool lowest_;
    std::int32_t value_;
};

// Where the game keeps its SCORE routine: the virtual slot 0xd0 of the object held in this global.
inline constexpr std::uint64_t SCORE_OBJECT_GLOBAL_RVA = 0x581f370;
inline constexpr std::uint64_t SCORE_SLOT = 0xd0;
inline constexpr std::uint64_t SCORE_ROUTINE_RVA = 0x3752ee0;

// The SCORE of the context's club for the context's person. The oracle's unknown-point marker passes up
// unchanged; any other refusal of the walk asks the interpreter once, and stands when it did not run.
Ported<ScoreOutcome> club_teams_links(const reader::MemorySource& source, const EvalContext& context);

// The person and contract checks of SCORE and, in the ported mode, the person or club evaluator's score
// raised to at least the ruled-out score.
Ported<std::int32_t> person_contract_walk(const reader::MemorySource& source, const EvalContext& context);

// The player part's row check of the walk: 0, or the refusal of a branch it does not carry out.
Ported<std::int32_t> player_part_rows_check(const reader::MemorySource& source, const EvalContext& context);

// The club evaluator's table of production terms, in slot order, built anew on each call.
ClubEvalOps club_eval_ops();

// The two evaluators the walk hands over to: the person evaluator for a person without a current club and
// the club evaluator for one held by another club. walk_evaluators() runs each with its production table;
// the _with forms take any pair.
struct WalkEvaluators {
    Ported<std::int32_t> (*person)(const reader::MemorySource&, const EvalContext&);
    Ported<std::int32_t> (*club)(const reader::MemorySource&, const EvalContext&);
};
const WalkEvaluators& walk_evaluators();

Ported<std::int32_t> person_contract_walk_with(const reader::MemorySource& source, const EvalContext& context,
                                               const WalkEvaluators& evaluators);
Ported<ScoreOutcome> club_teams_links_with(const reader::MemorySource& source, const EvalContext& context,
                                           const WalkEvaluators& evaluators);

} // namespace tessary::interest27::native

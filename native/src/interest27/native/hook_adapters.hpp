#pragma once

#include <cstdint>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/evaluator_walks.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The club evaluator's hook slots that reach routines of another calling form: each takes the source, a copy
// of the evaluation context and its slot's arguments, and hands the routine what it takes, dropping the
// context, taking single fields out of it or binding the league stage callable. None reads game memory
// itself; results and refusals come back unchanged.
namespace tessary::interest27::native {

// What the league stage callable is bound to for one call of the objectives walk.
struct LeagueStageEnvironment {
    const reader::MemorySource* source = nullptr;
    std::uint64_t module_base = 0;
    std::uint16_t day = 0;
    std::uint16_t year = 0;
};

// The callable's three ways of being called, all running the same body: the league stage entry for the
// environment's source, module base, day and year, and the caller's team and competition.
struct LeagueStageDispatch {
    Ported<StageRecord> (*by_reference)(const LeagueStageEnvironment&, std::uint64_t team,
                                        std::uint64_t competition);
    Ported<StageRecord> (*by_mutable_reference)(LeagueStageEnvironment&, std::uint64_t team,
                                                std::uint64_t competition);
    Ported<StageRecord> (*by_value)(LeagueStageEnvironment, std::uint64_t team, std::uint64_t competition);
};

const LeagueStageDispatch& league_stage_dispatch();

// The environment of the context's evaluation: its module base and its date.
LeagueStageEnvironment league_stage_environment(const reader::MemorySource& source,
                                                const EvalContext& context);

// Slot 0: whether clubs `a` and `b` are tied; the context is not used.
Ported<bool> hook_club_links(const reader::MemorySource& source, const EvalContext& context, std::uint64_t a,
                             std::uint64_t b);

// Slot 4: the objectives walk of the club's teams at the context's club level, with the league stage
// callable bound to the context's module base and date.
Ported<std::int32_t> hook_teams_objectives(const reader::MemorySource& source, const EvalContext& context,
                                           std::int32_t score);

// Slot 5: the person's links walk for the current club at the context's mode.
Ported<std::int32_t> hook_person_links_nation(const reader::MemorySource& source, const EvalContext& context,
                                              std::uint64_t current_club, std::int32_t score);

// Slot 6: the club-move modifier from the current club, as it is.
Ported<std::int32_t> hook_person_c262(const reader::MemorySource& source, const EvalContext& context,
                                      std::uint64_t current_club, std::uint8_t kind, std::int32_t score);

// Slot 10: the person's team and competition term at the context's club level and mode.
Ported<std::int32_t> hook_person_team_competition(const reader::MemorySource& source,
                                                  const EvalContext& context, std::int32_t score);

// Slot 17: the club switch for `id` in the context's module.
Ported<bool> hook_jump_table(const reader::MemorySource& source, const EvalContext& context,
                             std::uint16_t id);

} // namespace tessary::interest27::native

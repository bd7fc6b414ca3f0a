/*
 * Fits routines with differing parameter lists to one calling form: source, context, then the
 * slot's own arguments. Most hooks are a single forwarding call that picks the club level, mode or
 * module base out of the context where the routine wants it separately. The objectives hook does
 * more: it builds an environment on its stack, takes the shared dispatch table and wraps the
 * by-reference entry in a callback, which hands each team and competition it is called with to the
 * league stage entry. The only object that outlives a call is the constant table.
 */
#include "interest27/native/hook_adapters.hpp"

#include "interest27/native/club_links.hpp"
#include "interest27/native/club_move.hpp"

namespace tessary::interest27::native {
namespace {
namespace hook_adapters {

// The source pointer is dereferenced untested, so the environment must be filled first, as
// league_stage_environment does; a default-constructed one holds null.
Ported<StageRecord> stage_body(const LeagueStageEnvironment& environment, std::uint64_t team,
                               std::uint64_t competition) {
    return league_stage_entry(*environment.source, environment.module_base, environment.day, environment.year,
                              team, competition);
}

Ported<StageRecord> by_reference(const LeagueStageEnvironment& environment, std::uint64_t team,
                                 std::uint64_t competition) {
    return stage_body(environment, team, competition);
}

Ported<StageRecord> by_mutable_reference(LeagueStageEnvironment& environment, std::uint64_t team,
                                         std::uint64_t competition) {
    return stage_body(environment, team, competition);
}

// The copy is shallow: its source pointer still refers to the caller's memory source.
Ported<StageRecord> by_value(LeagueStageEnvironment environment, std::uint64_t team,
                             std::uint64_t competition) {
    return stage_body(environment, team, competition);
}

// The initialisers are positional and must follow the member order of LeagueStageDispatch; the
// three pointer types differ, so a swap does not compile.
constexpr LeagueStageDispatch DISPATCH = {&by_reference, &by_mutable_reference, &by_value};

} // namespace hook_adapters
} // namespace

const LeagueStageDispatch& league_stage_dispatch() {
    return hook_adapters::DISPATCH;
}

LeagueStageEnvironment league_stage_environment(const reader::MemorySource& source,
                                                const EvalContext& context) {
    // Keeps the address of the caller's source, which must therefore outlive the environment.
    return {.source = &source, .module_base = context.module_base, .day = context.day, .year = context.year};
}

Ported<bool> hook_club_links(const reader::MemorySource& source, const EvalContext&, std::uint64_t a,
                             std::uint64_t b) {
    return club_links_entry(source, a, b);
}

Ported<std::int32_t> hook_teams_objectives(const reader::MemorySource& source, const EvalContext& context,
                                           std::int32_t score) {
    // The environment lives for this call only; the walk never keeps the callable.
    const LeagueStageEnvironment environment = league_stage_environment(source, context);
    const LeagueStageDispatch& dispatch = league_stage_dispatch();
    // The environment is const here, so by_reference takes it without a copy, while
    // by_mutable_reference could not bind to it.
    const StageCallback stage = [&environment, &dispatch](std::uint64_t team, std::uint64_t competition) {
        return dispatch.by_reference(environment, team, competition);
    };
    return walk_club_teams_objectives(source, context, context.club_level, stage, score);
}

Ported<std::int32_t> hook_person_links_nation(const reader::MemorySource& source, const EvalContext& context,
                                              std::uint64_t current_club, std::int32_t score) {
    return walk_person_links_nation(source, context, current_club, context.mode, score);
}

Ported<std::int32_t> hook_person_c262(const reader::MemorySource& source, const EvalContext& context,
                                      std::uint64_t current_club, std::uint8_t kind, std::int32_t score) {
    return person_c262(source, context, current_club, kind, score);
}

Ported<std::int32_t> hook_person_team_competition(const reader::MemorySource& source,
                                                  const EvalContext& context, std::int32_t score) {
    return eval_person_team_competition(source, context, context.club_level, context.mode, score);
}

Ported<bool> hook_jump_table(const reader::MemorySource& source, const EvalContext& context,
                             std::uint16_t id) {
    return jump_table_target(source, context.module_base, id);
}

} // namespace tessary::interest27::native

/*
 * Drives one load by passing a single LoadRun through the phases in a fixed order, each building
 * on what earlier ones left in it. A phase that returns an error ends the load before hand_over,
 * the sole place here that installs the run's connection.
 */
#include "loadgame/run_load.hpp"

#include "db/save_registry.hpp"
#include "loadgame/binding_phase.hpp"
#include "loadgame/connecting_gate.hpp"
#include "loadgame/ingest_phase.hpp"
#include "loadgame/names_phase.hpp"
#include "loadgame/open_phase.hpp"
#include "loadgame/scope_phase.hpp"

namespace tessary::loadgame {

LoadGameResult hand_over(LoadRun& run) {
    db::install_save_db(*run.in.save_db, std::move(*run.connection));
    // A moved-from optional still counts as holding a value; the reset ends that.
    run.connection.reset();
    db::open_sidecar(run.in.edition_dir, *run.in.save_db_ro, run.save_id);

    LoadGameResult result;
    result.save_id = run.save_id;
    result.native_count = run.players_touched;
    result.adopted_from = std::move(run.adopted_from);
    result.adoption_candidates = std::move(run.adoption_candidates);
    result.roster = std::move(run.roster);
    if (run.binding) result.active_entity_id = run.binding->entity_id;
    return result;
}

LoadResult<LoadGameResult> run_load(LoadRunInputs inputs) {
    LoadRun run(std::move(inputs));
    TRY_VOID(run_connecting_gate(run));
    run_scope_phase(run);
    TRY_VOID(run_open_phase(run));
    TRY_VOID(run_ingest_phase(run));
    TRY_VOID(run_names_phase(run));
    TRY_VOID(run_binding_phase(run));
    return hand_over(run);
}

} // namespace tessary::loadgame

/*
 * Fills the registry with the shared states: the opened global connection moves into GlobalDb, the
 * others start from their default constructors, and a type registered earlier keeps its first
 * value.
 */
#include "app/managed_states.hpp"

#include "app/state_registry.hpp"

namespace tessary::app {

void manage_initial_states(StateRegistry& registry, db::Connection global_db) {
    registry.manage_new<GlobalDb>(std::move(global_db));
    registry.manage_new<SaveDb>();
    registry.manage_new<SaveDbRo>();
    registry.manage_new<FacesDir>();
    registry.manage_new<MasterFaceMap>();
    registry.manage_new<LogoDirs>();
    registry.manage_new<TervaneState>();
    registry.manage_new<ActiveEdition>();
    registry.manage_new<AssetProtocolScope>();
}

} // namespace tessary::app

/*
 * Exposes the scouting stamp and its refresh as two commands over the managed save slot; each runs
 * its worker function, hands an error on through TRY and turns the result into a JSON value.
 */
#include "scout/commands.hpp"

#include "scout/populate.hpp"
#include "scout/status.hpp"

namespace tessary::scout {

namespace {

using app::Mode;
using app::state;

Result<json::Value> scout_status_command(app::SaveDb& save_db) {
    return scout_status_json(TRY(read_scout_status(save_db)));
}

Result<json::Value> scout_populate_command(app::SaveDb& save_db) {
    const std::uint32_t count = TRY(scout_populate(save_db));
    json::Value out = json::Value::object();
    // The players updated by this run, the same number the stamp stores.
    out["count"] = count;
    return out;
}

} // namespace

std::vector<app::Command> scout_commands() {
    return {
        app::command<scout_status_command>("scout_status", Mode::Async, state<app::SaveDb>("save")),
        app::command<scout_populate_command>("scout_populate", Mode::Async, state<app::SaveDb>("save")),
    };
}

} // namespace tessary::scout

/*
 * Adds, lists and deletes scout notes on the open save. Each handler takes the save's lock, checks
 * that a connection is there and keeps the guard until its query has returned, so no other holder
 * of that lock can swap the save midway.
 */
#include "db/commands/scout_notes.hpp"

#include <nlohmann/json.hpp>

#include "app/managed_states.hpp"
#include "db/commands.hpp"
#include "db/queries/scout_notes.hpp"

namespace tessary::db {

namespace {

using queries::NewScoutNote;
using queries::ScoutNote;

Result<ScoutNote> db_add_scout_note(NewScoutNote note, app::SaveDb& save) {
    auto guard = TRY(save.lock());
    // An add has to return the stored note, so there is no harmless empty answer to give here.
    if (!*guard) return fail(std::string(NO_SAVE_OPEN));
    return queries::add_scout_note(**guard, note);
}

Result<std::vector<ScoutNote>> db_list_scout_notes(std::int64_t uid, app::SaveDb& save) {
    auto guard = TRY(save.lock());
    if (!*guard) return std::vector<ScoutNote>{};
    return queries::list_scout_notes(**guard, uid);
}

VoidResult db_delete_scout_note(std::int64_t id, app::SaveDb& save) {
    auto guard = TRY(save.lock());
    // Deleting with no save open counts as success, as the empty VoidResult carries no error.
    if (!*guard) return {};
    return queries::delete_scout_note(**guard, id);
}

} // namespace

std::vector<app::Command> scout_note_commands() {
    using app::arg;
    using app::Mode;
    using app::state;
    return {
        app::command<db_add_scout_note>("db_add_scout_note", Mode::Async, arg<NewScoutNote>("note"),
                                        state<app::SaveDb>("save")),
        app::command<db_list_scout_notes>("db_list_scout_notes", Mode::Async, arg<std::int64_t>("uid"),
                                          state<app::SaveDb>("save")),
        app::command<db_delete_scout_note>("db_delete_scout_note", Mode::Async, arg<std::int64_t>("id"),
                                           state<app::SaveDb>("save")),
    };
}

} // namespace tessary::db

#pragma once

#include <vector>

#include "app/command.hpp"

namespace tessary::db {

// The registry rows of the user's scout notes: db_add_scout_note, db_list_scout_notes,
// db_delete_scout_note. Only the add fails without an open save.
std::vector<app::Command> scout_note_commands();

} // namespace tessary::db

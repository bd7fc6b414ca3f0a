#pragma once

#include <span>
#include <string>

#include "app/command.hpp"
#include "db/queries/player_query.hpp"

namespace tessary::db {

inline constexpr std::string_view EXPORT_UIDS_FILE_NAME = "rizedarer-player-ids.txt";

// One line per player: the uid in decimal, TAB, the name with TAB, LF and CR each turned into a space
// (nothing for no name), LF.
std::string matching_uids_file_text(std::span<const queries::UidPair> pairs);

// db_export_matching_uids: every player matching the filter, written to a file the user picks in the
// save dialog; answers [path, lines], or null when the user cancels.
app::Command export_matching_uids_command();

// db_matching_uids_text: the content of that file without a dialog, for a page that saves it itself;
// answers {"name", "text", "count"}.
app::Command matching_uids_text_command();

} // namespace tessary::db

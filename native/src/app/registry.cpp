/*
 * Collects the command rows of the subsystems into one vector and builds the CommandRegistry from
 * it. The order of the additions does not affect lookup, which goes by name. A name supplied by
 * two subsystems panics while the table is built, so a clash shows up before any call is
 * dispatched through it.
 */
#include "app/registry.hpp"

#include "assistant/commands.hpp"
#include "commands/graphics_commands.hpp"
#include "commands/native_read.hpp"
#include "commands/shell_commands.hpp"
#include "compat/commands.hpp"
#include "db/commands.hpp"
#include "db/commands/analytics.hpp"
#include "db/commands/clubs.hpp"
#include "db/commands/national_teams.hpp"
#include "db/commands/player_page.hpp"
#include "db/commands/player_profile.hpp"
#include "db/commands/player_search.hpp"
#include "db/commands/progression.hpp"
#include "db/commands/scout_notes.hpp"
#include "db/commands/staff.hpp"
#include "db/progression/shortlist.hpp"
#include "interest27/commands.hpp"
#include "loadgame/load_command.hpp"
#include "reader/commands.hpp"
#include "recruit27/commands.hpp"
#include "savefile/commands.hpp"
#include "scout/commands.hpp"
#include "shortlist_fmf/commands.hpp"
#include "sweep27/commands.hpp"
#include "tactic/commands.hpp"
#include "tervane/commands.hpp"

namespace tessary::app {

CommandRegistry build_command_registry() {
    std::vector<Command> rows;
    // Takes the list by value, so the rows of a returned temporary can be moved on into the shared
    // vector.
    auto add = [&rows](std::vector<Command> more) {
        for (auto& row : more)
            rows.push_back(std::move(row));
    };
    add(commands::shell_commands());
    add(db::save_commands());
    add(db::club_commands());
    add(db::national_team_commands());
    add(db::player_search_commands());
    add(db::player_page_commands());
    add(db::analytics_commands());
    // This function yields a single command, so the braces wrap it in a one-row list.
    add({db::sync_tracked_players_command()});
    add(db::player_profile_commands());
    add(db::progression_commands());
    add(db::scout_note_commands());
    add(db::staff_commands());
    add(reader::reader_commands());
    add(compat::compat_commands());
    add(loadgame::loadgame_commands());
    add(commands::native_read_commands());
    add(scout::scout_commands());
    add(interest27::interest_commands());
    add(recruit27::recruit_commands());
    add(sweep27::sweep_commands());
    add(tactic::tactic_commands());
    add(commands::graphics_commands());
    add(savefile::savefile_commands());
    add(shortlist_fmf::shortlist_fmf_commands());
    add(assistant::assistant_commands());
    add(tervane::tervane_commands());
    // The constructor takes over the rows and checks for duplicates here, once they have all been
    // gathered.
    return CommandRegistry(std::move(rows));
}

} // namespace tessary::app

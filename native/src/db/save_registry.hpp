#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/managed_states.hpp"
#include "core/result.hpp"
#include "db/connection.hpp"
#include "db/roster.hpp"
#include "json/record.hpp"

// One SQLite database per stored save, in the "saves" subfolder of an edition data folder, named after
// the save id: "{id}.sqlite" with SQLite's "-wal" and "-shm" files beside it. Every operation takes the
// edition data folder (see editions.hpp), never the saves folder itself, except retire_save_file.
namespace tessary::db {

inline constexpr std::string_view INVALID_SAVE_ID = "invalid save id";
inline constexpr std::string_view NO_SAVED_DATA = "no saved data on disk yet — read a save from FM first";
inline constexpr std::string_view NO_SUCH_SAVE = "no such save on disk";

// The summary of one stored save as the page receives it.
struct SaveListEntry {
    std::string file_stem;
    std::optional<std::string> save_id;
    std::optional<std::int64_t> last_read_at;
    std::optional<std::int64_t> native_count;
    std::optional<std::int64_t> game_date_packed;
    std::optional<std::string> managed_club_name;
    std::optional<std::string> managed_nation_name;
    // last read by a build with an older data epoch, or its last read began and never finished
    bool needs_reload = false;
    std::optional<std::string> user_label;
};

// The entries of a folder that could be read, in listing order; nothing when it cannot be listed.
std::vector<std::filesystem::directory_entry> folder_entries(const std::filesystem::path& folder);

std::filesystem::path saves_folder(const std::filesystem::path& edition_folder);
std::filesystem::path save_db_path(const std::filesystem::path& edition_folder, std::string_view stem);

// Refuses ids that would leave the saves folder or be cut short once they become a path: empty, or
// holding "/", "\", "..", ":" or a NUL character. Every stem from the page passes here first.
VoidResult validate_save_id(std::string_view id);

// Opens (creating it when missing) the save's database read-write and brings it to the current schema.
// The id is not validated here.
Result<Connection> open_save_db(const std::filesystem::path& edition_folder, std::string_view id);
// Makes the connection the open save, closing the one it replaces; a poisoned slot keeps its old one.
void install_save_db(app::SaveDb& slot, Connection connection);
// Opens the read-only companion of the open save; a failure is logged and leaves the slot empty.
void open_sidecar(const std::filesystem::path& edition_folder, app::SaveDbRo& slot, std::string_view stem);

// The summary of one stored save: nothing when its file is missing or it is not a usable save (no read
// status, no save id, no players); a refused schema update ("compat:db_update:...") is the error.
Result<std::optional<SaveListEntry>> read_save_summary(const std::filesystem::path& edition_folder,
                                                       std::string_view stem);
// Every usable save of the folder, newest read first (equal reads keep the folder's order). Never fails.
std::vector<SaveListEntry> list_saves(const std::filesystem::path& edition_folder);
// Opens a stored save into both slots: the named one, or without a name the one written last.
Result<SaveListEntry> open_saved(const std::filesystem::path& edition_folder, app::SaveDb& save,
                                 app::SaveDbRo& save_ro, const std::optional<std::string>& stem);
// Removes "{stem}.sqlite", "-wal" and "-shm" in that order; missing files are passed over, the first
// failing removal ends it. Does not know whether the save is open: callers check that.
VoidResult delete_save_files(const std::filesystem::path& edition_folder, std::string_view stem);
// Stores the user's label (NULL when absent) in the save's single save_meta row.
VoidResult set_save_label(const std::filesystem::path& edition_folder, std::string_view stem,
                          const std::optional<std::string>& label);
// The first free name "{stem}.sqlite.retired", then "{stem}.sqlite.retired.{n}" from 1, inside the
// saves folder given. Only chooses the name.
std::filesystem::path retire_save_file(const std::filesystem::path& saves_dir, std::string_view stem);

// The row of "PRAGMA wal_checkpoint(TRUNCATE)": busy (another connection held the log), frames in the
// log, frames checkpointed.
struct CheckpointRow {
    std::int64_t busy = 0;
    std::int64_t log_frames = 0;
    std::int64_t checkpointed_frames = 0;
};
Result<CheckpointRow> save_checkpoint(Connection& connection);
// The truncating checkpoint before a save is copied: a failure is passed over, and a busy answer (a
// reader's snapshot held the log) is logged at WARN under the target as "{operation}: wal_checkpoint
// ({save_id}) busy={n} — ...". Neither stops the copy.
void checkpoint_before_copy(Connection& connection, std::string_view operation, std::string_view log_target,
                            std::string_view save_id);

// The open save as the manager switch sees it: its two slots and the file its connection uses.
struct OpenSaveSlots {
    app::SaveDb& save;
    app::SaveDbRo& save_ro;
    std::optional<std::filesystem::path> file;
};

// Copies the source save into a new database file for another job: the claimed file is filled through
// SQLite (every committed write included), brought to the current schema, emptied of the watchlist and
// progression history, and pinned to the job's club and nation. Never writes over an existing file.
VoidResult fork_save(const std::filesystem::path& edition_folder, std::string_view source_id,
                     std::string_view new_id, std::optional<std::int64_t> club_id,
                     std::optional<std::int64_t> nation_id);
// The job's own database: reused when an earlier fork holds a roster, made again over an empty file or a
// failed copy of this save, refused over any other file; then given the whole roster.
VoidResult fork_for_manager(const std::filesystem::path& edition_folder, std::string_view open_id,
                            std::string_view new_id, std::optional<std::int64_t> club_id,
                            std::optional<std::int64_t> nation_id, const std::vector<ManagerEntry>& roster);
// Folds the user artefacts of `from` into `into` when both belong to one career, then retires `from`'s
// file under a ".sqlite.retired" name. Saves of another career are left alone.
VoidResult merge_save_into(const std::filesystem::path& edition_folder, std::string_view into,
                           std::string_view from);
// Prepares the database of the target job: a fork of its own, or the shared save of a roster with one
// detected job and jobs added by hand. Gives the stem to open.
Result<std::string> switch_save_manager(const std::filesystem::path& edition_folder, std::string_view open_id,
                                        const ManagerEntry& target, const std::vector<ManagerEntry>& roster,
                                        OpenSaveSlots& open);

} // namespace tessary::db

template <> struct tessary::json::Record<tessary::db::SaveListEntry> {
    using E = tessary::db::SaveListEntry;
    static constexpr std::string_view name = "SaveListEntry";
    static constexpr auto fields = std::tuple{
        field("file_stem", &E::file_stem),
        field("save_id", &E::save_id),
        field("last_read_at", &E::last_read_at),
        field("native_count", &E::native_count),
        field("game_date_packed", &E::game_date_packed),
        field("managed_club_name", &E::managed_club_name),
        field("managed_nation_name", &E::managed_nation_name),
        field("needs_reload", &E::needs_reload),
        field("user_label", &E::user_label),
    };
};

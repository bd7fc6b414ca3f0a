/*
 * Implements the commands that list, open, label, delete, switch and adopt saves, and binds each
 * handler to the name it is called by. Handlers working on files first resolve the save folder;
 * those working on the open save lock the SaveDb slot and keep the lock while they use its
 * connection. An empty slot means no save is open, which gives an empty answer, a silent success
 * or the NO_SAVE_OPEN error, depending on the command. Manual jobs are changed by reading the
 * whole roster, editing the copy and storing it back under one lock. Opening and switching both
 * end in open_saved, which receives both connection slots.
 */
#include "db/commands.hpp"

#include <nlohmann/json.hpp>

#include <chrono>

#include <fmt/format.h>

#include "db/adoption.hpp"
#include "db/backup.hpp"
#include "db/editions.hpp"
#include "db/fast_reload_command.hpp"
#include "db/log_targets.hpp"
#include "db/managed_reach.hpp"
#include "db/read_status.hpp"
#include "db/roster.hpp"
#include "db/save_meta.hpp"
#include "db/save_registry.hpp"
#include "db/utf8.hpp"
#include "db/writers/marking.hpp"

namespace tessary::db {

namespace {

constexpr std::string_view OPEN_SAVE_NOT_DELETABLE = "cannot delete the save that is open";

std::int64_t unix_now_ms() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    // A clock set before 1970 gives a negative count, raised to 0 here. db_adopt_save relies on
    // this when it casts the value to an unsigned number, where -1000 ms would otherwise turn into
    // a huge one.
    return ms < 0 ? 0 : ms;
}

Result<std::vector<SaveListEntry>> db_list_saves(const app::AppHandle& app) {
    return list_saves(TRY(saves_dir(app)));
}

Result<SaveListEntry> db_open_saved(const app::AppHandle& app, std::optional<std::string> file_stem,
                                    app::SaveDb& save, app::SaveDbRo& save_ro) {
    // A given stem decides the edition by its prefix; only without one does the current edition
    // count. The folder is then built from that result, so a save of the edition that is not
    // active can be opened too.
    bool fm27 = file_stem ? file_stem->starts_with(FM27_SAVE_ID_PREFIX) : current_edition_is_fm27(app);
    std::filesystem::path folder = edition_data_dir(fm27, TRY(app.app_data_dir()));
    SaveListEntry entry = TRY(open_saved(folder, save, save_ro, file_stem));
    // Reached only once the save is open: a failure in open_saved returns earlier and leaves the
    // active edition as it was.
    set_active_edition(app, fm27 ? app::Edition::Fm27 : app::Edition::Fm26);
    return entry;
}

// The open save's database file, read under the SaveDb lock and nothing else. Reading a path is safe
// even after another task failed inside the lock, so a poisoned lock is read through.
std::optional<std::filesystem::path> open_save_file(const app::AppHandle& app) {
    // An unregistered slot, an empty slot and an in-memory database all give nothing, which
    // db_delete_save takes as having no open file to compare with.
    auto* slot = app.states().try_get<app::SaveDb>();
    if (!slot) return std::nullopt;
    auto guard = slot->lock_ignoring_poison();
    if (!*guard) return std::nullopt;
    return db_file_path(**guard);
}

// On Linux a live database's files can be unlinked under its connections, and every later write to the
// open save would be lost; the files are compared by identity, as the paths may differ by symlinks.
VoidResult db_delete_save(const app::AppHandle& app, std::string file_stem) {
    std::filesystem::path folder = TRY(saves_dir(app));
    // The stem is checked before it becomes part of any path, so a refused one ends the command
    // before a file is looked up or removed.
    TRY_VOID(validate_save_id(file_stem));
    if (auto open_file = open_save_file(app)) {
        std::error_code ec;
        // The overload with an error code reports a failed lookup instead of throwing. Such a
        // failure counts as not being the same file, and the deletion goes on.
        if (std::filesystem::equivalent(*open_file, save_db_path(folder, file_stem), ec) && !ec)
            return fail(std::string(OPEN_SAVE_NOT_DELETABLE));
    }
    return delete_save_files(folder, file_stem);
}

VoidResult db_set_save_label(const app::AppHandle& app, std::string file_stem,
                             std::optional<std::string> label) {
    std::filesystem::path folder = TRY(saves_dir(app));
    // A missing label and one of only white space both end up as no value, while "  Cup run " is
    // stored as "Cup run". The trimmed view points into the label, so it is copied into a string
    // of its own.
    std::optional<std::string> trimmed;
    if (label) {
        std::string_view text = utf8::trim_white_space(*label);
        if (!text.empty()) trimmed = std::string(text);
    }
    return set_save_label(folder, file_stem, trimmed);
}

Result<ReadStatus> db_query_read_status(app::SaveDb& save) {
    auto guard = TRY(save.lock());
    // The guard dereferences to the slot and the slot to the connection, so the double dereference
    // is valid only after this check and while the guard lives. An empty slot answers with a
    // default status, not an error.
    if (!*guard) return ReadStatus{};
    return read_status(**guard);
}

Result<std::optional<ManagedScope>> db_query_human_managed(app::SaveDb& save) {
    auto guard = TRY(save.lock());
    if (!*guard) return std::optional<ManagedScope>();
    return human_managed_scope(**guard);
}

// The managed club's reach figures: null with no save open and on every database error.
template <auto Figure>
Result<decltype(Figure(std::declval<Connection&>()))> managed_figure(app::SaveDb& save) {
    // A lock that cannot be taken is still returned as an error, unlike the cases that give null.
    // The result carries the figure's own return type, which must be an optional for the null
    // return to convert; with reputation_if_usable it is an optional 32-bit integer.
    auto guard = TRY(save.lock());
    if (!*guard) return std::nullopt;
    return Figure(**guard);
}

std::optional<std::int32_t> reputation_if_usable(Connection& connection) {
    if (!club_reputation_probe(connection)) return std::nullopt; // FM27 careers
    return managed_club_reputation(connection);
}

// Pins the managed club as the user's choice and recomputes whose players are "ours". No transaction:
// a failing recomputation leaves the new club stored with the old flags.
VoidResult db_set_managed_club(app::SaveDb& save, std::optional<std::int64_t> club_id) {
    auto guard = TRY(save.lock());
    if (!*guard) return {};
    Connection& connection = **guard;
    // Without a WHERE clause this sets every row of save_meta. The source becomes 'user' even when
    // no club is given, so clearing the club is also recorded as the user's choice.
    TRY_VOID(connection.execute("UPDATE save_meta SET managed_club_id = ?1, managed_club_source = 'user'",
                                club_id));
    std::optional<std::int64_t> nation_id;
    if (auto statement = connection.prepare(
            fmt::format("SELECT managed_nation_id FROM save_meta {}", NEWEST_SAVE_META_ROW))) {
        // The first test asks whether the step succeeded, the second whether it found a row. A
        // failed prepare, a failed step and a missing row all leave the nation empty, and the
        // marking then runs with the club alone.
        if (auto row = statement->step(); row && *row) nation_id = statement->column_optional_int64(0);
    }
    TRY_VOID(mark_ours(connection, club_id, nation_id));
    return {};
}

VoidResult db_set_managed_nation(app::SaveDb& save, std::optional<std::int64_t> nation_id) {
    auto guard = TRY(save.lock());
    // With no save open the command succeeds without writing anything, as db_set_managed_club
    // does.
    if (!*guard) return {};
    TRY_VOID((**guard).execute("UPDATE save_meta SET managed_nation_id = ?1, managed_nation_source = 'user'",
                               nation_id));
    return {};
}

// The one job detection cannot see: a national team beside a club job, or a club beside a national team.
Result<std::vector<ManagerEntry>> db_add_manual_manager(app::SaveDb& save, std::int64_t entity_id,
                                                        bool is_nation) {
    auto guard = TRY(save.lock());
    if (!*guard) return fail(std::string(NO_SAVE_OPEN));
    Connection& connection = **guard;
    auto roster = manager_roster(connection);
    // One job of each kind is the limit, whether detected or added by hand. With only club 5 in
    // the roster, adding nation 12 passes and adding club 7 is refused.
    for (const ManagerEntry& entry : roster) {
        if (entry.is_national_team_job() != is_nation) continue;
        return fail(is_nation ? "this save already has a national team; a manager cannot hold two"
                              : "this save already has a club; a manager cannot hold two");
    }
    // The kind serves as both table name and wording. A table name cannot be a bound parameter, so
    // it is formatted into the SQL, which works because it is one of two fixed literals; the id is
    // bound.
    std::string_view kind = is_nation ? "nation" : "club";
    // Built ahead of the query because a failed prepare, bind or step and an absent row all answer
    // with this same text.
    auto not_found = fmt::format("no {} with id {} in this save", kind, entity_id);
    auto statement = connection.prepare(fmt::format("SELECT name FROM {} WHERE id = ?1", kind));
    if (!statement || !statement->bind(1, entity_id)) return fail(not_found);
    auto row = statement->step();
    if (!row || !*row) return fail(not_found);
    std::optional<std::string> name;
    // A name that is null or of another type is left empty, and the job is still added: the row's
    // existence is what counts.
    if (statement->column_type(0) == ColumnType::Text) name = statement->column_text(0);
    // The id is stored twice, as the entity and as either nation or club. db_switch_manager
    // recognises a national job by nation_id being set, so filling the wrong field would make the
    // entry unfindable there.
    ManagerEntry added{.entity_id = entity_id, .primary = false, .manual = true};
    if (is_nation) {
        added.nation_id = entity_id;
        added.nation_name = std::move(name);
    } else {
        added.club_id = entity_id;
        added.club_name = std::move(name);
    }
    roster.push_back(std::move(added));
    // The roster goes back to the caller only after it was stored; if storing fails, the edited
    // copy is dropped and the error returned.
    TRY_VOID(set_manager_roster(connection, roster));
    return roster;
}

Result<std::vector<ManagerEntry>> db_remove_manual_manager(app::SaveDb& save, std::int64_t entity_id,
                                                           bool is_nation) {
    auto guard = TRY(save.lock());
    if (!*guard) return fail(std::string(NO_SAVE_OPEN));
    Connection& connection = **guard;
    auto roster = manager_roster(connection);
    // All three conditions are needed: detected jobs must survive, and a club and a nation may
    // carry the same number. With a manual club 12 and a manual nation 12, only the requested kind
    // goes.
    auto removed = std::erase_if(roster, [&](const ManagerEntry& entry) {
        return entry.manual && entry.entity_id == entity_id && entry.is_national_team_job() == is_nation;
    });
    // Having removed nothing is an error and returns before the roster is written back.
    if (removed == 0) return fail("no manually added job with that id in this save");
    TRY_VOID(set_manager_roster(connection, roster));
    return roster;
}

// Makes another job of the open save's roster the current one: its fork, or the shared save, opened in
// both slots. Until that last step the previous save stays open, so a failure leaves it in place.
Result<SaveListEntry> db_switch_manager(const app::AppHandle& app, std::int64_t target_entity_id,
                                        bool target_is_nation, app::SaveDb& save, app::SaveDbRo& save_ro) {
    std::filesystem::path folder = TRY(saves_dir(app));
    // These values are copied out under the lock so that it can be released at the end of the
    // block, before switch_save_manager and open_saved are handed the slots themselves.
    std::string open_id;
    std::vector<ManagerEntry> roster;
    std::optional<std::filesystem::path> open_file;
    {
        auto guard = TRY(save.lock());
        if (!*guard) return fail(std::string(NO_SAVE_OPEN));
        Connection& connection = **guard;
        auto save_id = latest_save_meta(connection);
        if (!save_id) return fail(std::string(NO_SAVE_OPEN));
        open_id = std::move(*save_id);
        roster = manager_roster(connection);
        open_file = db_file_path(connection);
        // The fork copies through SQLite and holds every committed write whether or not this completes.
        (void)connection.set_busy_timeout(5000);
        checkpoint_before_copy(connection, "db_switch_manager", COMMANDS_LOG_TARGET, open_id);
    }
    // The id alone is ambiguous between a club and a nation, so the presence of nation_id must
    // match as well. The iterator points into the local roster, which must stay unchanged until
    // the switch below has used it.
    auto target = std::ranges::find_if(roster, [&](const ManagerEntry& entry) {
        return entry.entity_id == target_entity_id && entry.nation_id.has_value() == target_is_nation;
    });
    if (target == roster.end()) return fail("target manager not found in this save's roster");
    OpenSaveSlots open{save, save_ro, open_file};
    std::string stem = TRY(switch_save_manager(folder, open_id, *target, roster, open));
    // Opens the stem the switch returned, not open_id, since the chosen job may live in a
    // different save.
    return open_saved(folder, save, save_ro, stem);
}

VoidResult db_adopt_save(const app::AppHandle& app, std::string source_stem, app::SaveDb& save) {
    std::filesystem::path folder = TRY(saves_dir(app));
    // Whole seconds, rounded down: 1700000000123 ms becomes 1700000000.
    auto backup_number = static_cast<std::uint64_t>(unix_now_ms() / 1000);
    // Held until adopt_save returns, so the open save cannot be exchanged midway; other commands
    // needing this slot wait meanwhile.
    auto guard = TRY(save.lock());
    if (!*guard) return fail(std::string(NO_SAVE_OPEN));
    auto target = latest_save_meta(**guard);
    if (!target) return fail(std::string(NO_SAVE_OPEN));
    return adopt_save(folder, **guard, source_stem, *target, backup_number);
}

// The two locks are taken one after the other, never together.
VoidResult db_adoption_decline(std::string source_stem, app::SaveDb& save, app::GlobalDb& global) {
    // Declared outside the block so the id outlives the first guard, whose lock ends with the
    // block.
    std::optional<std::string> target;
    {
        auto guard = TRY(save.lock());
        if (!*guard) return fail(std::string(NO_SAVE_OPEN));
        target = latest_save_meta(**guard);
    }
    if (!target) return fail(std::string(NO_SAVE_OPEN));
    std::int64_t now = unix_now_ms();
    auto guard = TRY(global.lock());
    // A row that collides on a unique key is replaced instead of raising an error. The global slot
    // is dereferenced just once, as it holds its connection directly and needs no check for being
    // empty.
    TRY_VOID((*guard).execute("INSERT OR REPLACE INTO adoption_declined (target_stem, source_stem, "
                              "declined_at) VALUES (?1, ?2, ?3)",
                              *target, source_stem, now));
    return {};
}

Result<std::vector<AdoptionBackup>> db_list_adoption_backups(const app::AppHandle& app) {
    return list_adoption_backups(TRY(saves_dir(app)));
}

VoidResult db_delete_adoption_backup(const app::AppHandle& app, std::string file_name) {
    return delete_adoption_backup(TRY(saves_dir(app)), file_name);
}

} // namespace

// The descriptors after the mode line up with the handler's parameters in order: db_switch_manager
// takes the app, the target id, the nation flag and then the two slots. Changing a signature
// therefore means changing its row too. The quoted command and argument names are what callers
// use, in camel case for arguments, so renaming one breaks its callers without a compile error.
// Each figure is a separate instantiation of managed_figure under its own name.
std::vector<app::Command> save_commands() {
    using app::arg;
    using app::Mode;
    using app::state;
    return {
        app::command<db_list_saves>("db_list_saves", Mode::Async, app::app_handle),
        app::command<db_open_saved>("db_open_saved", Mode::Async, app::app_handle,
                                    arg<std::optional<std::string>>("fileStem"), state<app::SaveDb>("save"),
                                    state<app::SaveDbRo>("ro")),
        app::command<db_delete_save>("db_delete_save", Mode::Async, app::app_handle,
                                     arg<std::string>("fileStem")),
        app::command<db_set_save_label>("db_set_save_label", Mode::Async, app::app_handle,
                                        arg<std::string>("fileStem"),
                                        arg<std::optional<std::string>>("label")),
        app::command<db_query_read_status>("db_query_read_status", Mode::Async, state<app::SaveDb>("save")),
        app::command<db_query_human_managed>("db_query_human_managed", Mode::Async,
                                             state<app::SaveDb>("save")),
        app::command<managed_figure<managed_wage_cap>>("db_managed_wage_cap", Mode::Async,
                                                       state<app::SaveDb>("save")),
        app::command<managed_figure<managed_value_cap>>("db_managed_value_cap", Mode::Async,
                                                        state<app::SaveDb>("save")),
        app::command<managed_figure<reputation_if_usable>>("db_managed_club_reputation", Mode::Async,
                                                           state<app::SaveDb>("save")),
        app::command<db_set_managed_club>("db_set_managed_club", Mode::Async, state<app::SaveDb>("save"),
                                          arg<std::optional<std::int64_t>>("clubId")),
        app::command<db_switch_manager>("db_switch_manager", Mode::Async, app::app_handle,
                                        arg<std::int64_t>("targetEntityId"), arg<bool>("targetIsNation"),
                                        state<app::SaveDb>("save"), state<app::SaveDbRo>("ro")),
        app::command<db_set_managed_nation>("db_set_managed_nation", Mode::Async, state<app::SaveDb>("save"),
                                            arg<std::optional<std::int64_t>>("nationId")),
        app::command<db_add_manual_manager>("db_add_manual_manager", Mode::Async, state<app::SaveDb>("save"),
                                            arg<std::int64_t>("entityId"), arg<bool>("isNation")),
        app::command<db_remove_manual_manager>("db_remove_manual_manager", Mode::Async,
                                               state<app::SaveDb>("save"), arg<std::int64_t>("entityId"),
                                               arg<bool>("isNation")),
        app::command<db_adopt_save>("db_adopt_save", Mode::Async, app::app_handle,
                                    arg<std::string>("sourceStem"), state<app::SaveDb>("save")),
        app::command<db_adoption_decline>("db_adoption_decline", Mode::Async, arg<std::string>("sourceStem"),
                                          state<app::SaveDb>("save"), state<app::GlobalDb>("global")),
        app::command<db_list_adoption_backups>("db_list_adoption_backups", Mode::Async, app::app_handle),
        app::command<db_delete_adoption_backup>("db_delete_adoption_backup", Mode::Async, app::app_handle,
                                                arg<std::string>("fileName")),
        fast_reload_command(),
    };
}

} // namespace tessary::db

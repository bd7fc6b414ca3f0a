#include "db/save_registry.hpp"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "db/adoption.hpp"
#include "db/editions.hpp"
#include "db/io_error.hpp"
#include "db/log_targets.hpp"
#include "db/read_mark.hpp"
#include "db/read_status.hpp"
#include "db/save_meta.hpp"
#include "db/save_schema.hpp"
#include "db/utf8.hpp"
#include "db/writers/marking.hpp"
#include "logging/log.hpp"

namespace tessary::db {

namespace {

constexpr std::string_view DB_UPDATE_PREFIX = "compat:db_update:";
constexpr std::string_view TARGET_EXISTS = "target save already exists — refusing to overwrite it";
constexpr int SWITCH_BUSY_TIMEOUT_MS = 5000;

bool path_exists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

VoidResult remove_side_files(const std::filesystem::path& saves, std::string_view stem) {
    for (std::string_view suffix : {"sqlite-wal", "sqlite-shm"}) {
        auto side = saves / fmt::format("{}.{}", stem, suffix);
        if (!path_exists(side)) continue;
        std::error_code ec;
        if (!std::filesystem::remove(side, ec) && ec) return fail(io_error_text(ec));
    }
    return {};
}

// Claims a new file with create-new semantics: an existing file is never opened.
VoidResult claim_new_file(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::error_code ec(errno, std::generic_category());
        if (errno == EEXIST) return fail(std::string(TARGET_EXISTS));
        return fail(fmt::format("failed to claim target save path: {}", io_error_text(ec)));
    }
    ::close(fd);
    return {};
}

// The newest save_meta row's save id and manager, as the merge compares careers.
struct CareerKey {
    std::string save_id;
    std::optional<std::int64_t> manager_uid;
};

std::optional<std::int64_t> newest_manager_uid(Connection& connection) {
    auto statement =
        connection.prepare(fmt::format("SELECT manager_uid FROM save_meta {}", NEWEST_SAVE_META_ROW));
    if (!statement) return std::nullopt;
    auto row = statement->step();
    if (!row || !*row || statement->column_type(0) != ColumnType::Integer) return std::nullopt;
    return statement->column_int64(0);
}

std::optional<CareerKey> newest_career_key(Connection& connection) {
    auto statement = connection.prepare(
        fmt::format("SELECT save_id, manager_uid FROM save_meta {}", NEWEST_SAVE_META_ROW));
    if (!statement) return std::nullopt;
    auto row = statement->step();
    if (!row || !*row || statement->column_type(0) != ColumnType::Text ||
        statement->column_type(1) != ColumnType::Integer)
        return std::nullopt;
    return CareerKey{statement->column_text(0), statement->column_int64(1)};
}

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

bool file_info_readable(const std::filesystem::path& path) {
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    return !ec && std::filesystem::exists(status);
}

// Whether each of a save's files (the database, its log, its shared memory) is a regular file or absent.
// A link or anything else in the place of one, whatever it points to, is left alone: such a save is
// neither listed nor opened, with one warning naming the file.
bool save_files_are_own(const std::filesystem::path& edition_folder, std::string_view stem) {
    for (std::string_view suffix : {"", "-wal", "-shm"}) {
        auto path = saves_folder(edition_folder) / fmt::format("{}.sqlite{}", stem, suffix);
        std::error_code ec;
        auto status = std::filesystem::symlink_status(path, ec);
        if (ec || !std::filesystem::exists(status) || std::filesystem::is_regular_file(status)) continue;
        log::warn(SAVE_REGISTRY_LOG_TARGET, "save {} left alone: {} is not a regular file",
                  utf8::to_lossy(stem), utf8::to_lossy(path.filename().string()));
        return false;
    }
    return true;
}

std::optional<std::string> read_label(Connection& connection) {
    auto statement =
        connection.prepare_cached(fmt::format("SELECT user_label FROM save_meta {}", NEWEST_SAVE_META_ROW));
    if (!statement) return std::nullopt;
    auto row = statement->step();
    if (!row || !*row || statement->column_type(0) != ColumnType::Text) return std::nullopt;
    return statement->column_text(0);
}

// The stem of the save written last, judged by its "-wal" file or else its main file.
std::optional<std::string> most_recently_written_stem(const std::filesystem::path& saves) {
    std::optional<std::string> best;
    std::filesystem::file_time_type best_time;
    for (const auto& entry : folder_entries(saves)) {
        std::string name = entry.path().filename().string();
        if (!utf8::is_valid(name)) continue;
        std::string_view view = name;
        std::string_view stem;
        if (view.ends_with(".sqlite-wal"))
            stem = view.substr(0, view.size() - std::string_view(".sqlite-wal").size());
        else if (view.ends_with(".sqlite"))
            stem = view.substr(0, view.size() - std::string_view(".sqlite").size());
        else
            continue;
        if (stem.empty()) continue;
        std::error_code ec;
        auto written = entry.last_write_time(ec);
        if (ec) continue;
        if (!best || written > best_time) {
            best = std::string(stem);
            best_time = written;
        }
    }
    return best;
}

} // namespace

std::vector<std::filesystem::directory_entry> folder_entries(const std::filesystem::path& folder) {
    std::vector<std::filesystem::directory_entry> entries;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        entries.push_back(*it);
    return entries;
}

std::filesystem::path saves_folder(const std::filesystem::path& edition_folder) {
    return edition_folder / "saves";
}

std::filesystem::path save_db_path(const std::filesystem::path& edition_folder, std::string_view stem) {
    return saves_folder(edition_folder) / fmt::format("{}.sqlite", stem);
}

VoidResult validate_save_id(std::string_view id) {
    if (id.empty() || id.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos ||
        id.find("..") != std::string_view::npos)
        return fail(std::string(INVALID_SAVE_ID));
    return {};
}

Result<Connection> open_save_db(const std::filesystem::path& edition_folder, std::string_view id) {
    std::error_code ignored; // a folder that cannot be made makes the open fail, which reports it
    std::filesystem::create_directories(saves_folder(edition_folder), ignored);
    auto connection = TRY(open_rw_connection(save_db_path(edition_folder, id)));
    return migrate_save_db(std::move(connection));
}

void install_save_db(app::SaveDb& slot, Connection connection) {
    auto guard = slot.lock();
    if (!guard) return; // the new connection closes here; the slot keeps what it had
    **guard = std::move(connection);
}

void open_sidecar(const std::filesystem::path& edition_folder, app::SaveDbRo& slot, std::string_view stem) {
    std::optional<Connection> sidecar;
    if (auto opened = open_ro_connection(save_db_path(edition_folder, stem))) {
        sidecar = std::move(*opened);
    } else {
        log::warn(SAVE_REGISTRY_LOG_TARGET,
                  "[perf] sidecar open failed for {} — heavy reads stay on the main connection: {}", stem,
                  opened.error());
    }
    auto guard = slot.lock();
    if (!guard) return;
    // A sidecar of an earlier save never outlives the opening of another one.
    **guard = std::move(sidecar);
}

Result<std::optional<SaveListEntry>> read_save_summary(const std::filesystem::path& edition_folder,
                                                       std::string_view stem) {
    if (!path_exists(save_db_path(edition_folder, stem))) return std::nullopt;
    if (!save_files_are_own(edition_folder, stem)) return std::nullopt;
    auto connection = open_save_db(edition_folder, stem);
    if (!connection) {
        // Copied, not moved: g++ 12 takes the move of a text it knows to be longer than the short-string
        // buffer (it starts with the prefix) for a copy out of that buffer's bounds.
        if (connection.error().starts_with(DB_UPDATE_PREFIX)) return fail(connection.error());
        return std::nullopt;
    }
    auto status = read_status(*connection);
    if (!status || !status->save_id || !status->native_count || *status->native_count == 0)
        return std::nullopt;
    SaveListEntry entry;
    entry.file_stem = std::string(stem);
    entry.save_id = status->save_id;
    entry.last_read_at = status->last_read_at;
    entry.native_count = status->native_count;
    entry.game_date_packed = status->game_date_packed;
    if (auto scope = human_managed_scope(*connection); scope && *scope) {
        entry.managed_club_name = (*scope)->managed_club_name;
        entry.managed_nation_name = (*scope)->managed_nation_name;
    }
    // A read that began and never finished left new rows beside the old read's metadata: only a new
    // read makes the save whole again, as it does for one read by an older build.
    entry.needs_reload =
        data_epoch(*connection) < CURRENT_DATA_EPOCH || unfinished_read(*connection).has_value();
    entry.user_label = read_label(*connection);
    return entry;
}

std::vector<SaveListEntry> list_saves(const std::filesystem::path& edition_folder) {
    std::vector<SaveListEntry> saves;
    for (const auto& entry : folder_entries(saves_folder(edition_folder))) {
        const std::filesystem::path& path = entry.path();
        if (path.extension() != ".sqlite") continue;
        std::string stem = path.stem().string();
        if (!utf8::is_valid(stem)) continue;
        if (auto summary = read_save_summary(edition_folder, stem); summary && *summary)
            saves.push_back(std::move(**summary));
    }
    std::stable_sort(saves.begin(), saves.end(), [](const SaveListEntry& a, const SaveListEntry& b) {
        return a.last_read_at.value_or(0) > b.last_read_at.value_or(0);
    });
    return saves;
}

Result<SaveListEntry> open_saved(const std::filesystem::path& edition_folder, app::SaveDb& save,
                                 app::SaveDbRo& save_ro, const std::optional<std::string>& stem) {
    std::optional<SaveListEntry> chosen;
    if (stem) {
        TRY_VOID(validate_save_id(*stem));
        chosen = TRY(read_save_summary(edition_folder, *stem));
        if (!chosen) return fail(std::string(NO_SAVED_DATA));
    } else {
        if (auto newest = most_recently_written_stem(saves_folder(edition_folder)))
            chosen = TRY(read_save_summary(edition_folder, *newest));
        if (!chosen) {
            auto listed = list_saves(edition_folder);
            if (listed.empty()) return fail(std::string(NO_SAVED_DATA));
            chosen = std::move(listed.front());
        }
    }
    auto connection = TRY(open_save_db(edition_folder, chosen->file_stem));
    install_save_db(save, std::move(connection));
    open_sidecar(edition_folder, save_ro, chosen->file_stem);
    return std::move(*chosen);
}

VoidResult delete_save_files(const std::filesystem::path& edition_folder, std::string_view stem) {
    TRY_VOID(validate_save_id(stem));
    for (std::string_view extension : {"sqlite", "sqlite-wal", "sqlite-shm"}) {
        auto path = saves_folder(edition_folder) / fmt::format("{}.{}", stem, extension);
        std::error_code ec;
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) continue;
        if (!std::filesystem::remove(path, ec) && ec) return fail(io_error_text(ec));
    }
    return {};
}

VoidResult set_save_label(const std::filesystem::path& edition_folder, std::string_view stem,
                          const std::optional<std::string>& label) {
    TRY_VOID(validate_save_id(stem));
    if (!file_info_readable(save_db_path(edition_folder, stem))) return fail(std::string(NO_SUCH_SAVE));
    auto connection = TRY(open_save_db(edition_folder, stem));
    TRY_VOID(connection.execute("UPDATE save_meta SET user_label = ?1", label));
    return {};
}

std::filesystem::path retire_save_file(const std::filesystem::path& saves_dir, std::string_view stem) {
    auto taken = [](const std::filesystem::path& path) {
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
    };
    auto path = saves_dir / fmt::format("{}.sqlite.retired", stem);
    for (std::uint64_t n = 1; taken(path); ++n)
        path = saves_dir / fmt::format("{}.sqlite.retired.{}", stem, n);
    return path;
}

Result<CheckpointRow> save_checkpoint(Connection& connection) {
    auto statement = TRY(connection.prepare_cached("PRAGMA wal_checkpoint(TRUNCATE)"));
    if (!TRY(statement.step())) return fail("Query returned no rows");
    return CheckpointRow{statement.column_int64(0), statement.column_int64(1), statement.column_int64(2)};
}

void checkpoint_before_copy(Connection& connection, std::string_view operation, std::string_view log_target,
                            std::string_view save_id) {
    auto row = save_checkpoint(connection);
    if (!row || row->busy == 0) return;
    log::warn(
        log_target,
        "{}: wal_checkpoint({}) busy={} — a concurrent reader delayed the checkpoint; the fork copy may "
        "miss the most recent writes",
        operation, save_id, row->busy);
}

VoidResult fork_save(const std::filesystem::path& edition_folder, std::string_view source_id,
                     std::string_view new_id, std::optional<std::int64_t> club_id,
                     std::optional<std::int64_t> nation_id) {
    TRY_VOID(validate_save_id(source_id));
    TRY_VOID(validate_save_id(new_id));
    auto source_path = save_db_path(edition_folder, source_id);
    if (!file_info_readable(source_path)) return fail(std::string(NO_SUCH_SAVE));
    auto saves = saves_folder(edition_folder);
    std::error_code ignored;
    std::filesystem::create_directories(saves, ignored);
    auto new_path = save_db_path(edition_folder, new_id);
    TRY_VOID(claim_new_file(new_path));
    {
        auto source = TRY(open_rw_connection(source_path));
        (void)source.set_busy_timeout(SWITCH_BUSY_TIMEOUT_MS);
        // Folds the log into the main file where no reader holds it; the copy below reads through SQLite
        // and so holds every committed write either way.
        checkpoint_before_copy(source, "fork_save", SAVE_REGISTRY_LOG_TARGET, source_id);
        TRY_VOID(remove_side_files(saves, new_id));
        // VACUUM INTO fills the claimed empty file with one consistent snapshot of the source.
        TRY_VOID(source.execute("VACUUM INTO ?1", new_path.string()));
    }
    auto fork = TRY(open_save_db(edition_folder, new_id));
    for (std::string_view sql :
         {"DELETE FROM attr_history", "DELETE FROM player_history", "DELETE FROM tracked_player"})
        TRY_VOID(fork.execute(sql));
    TRY_VOID(set_managed_club_binding(fork, club_id, SOURCE_USER));
    TRY_VOID(set_managed_nation_binding(fork, nation_id, SOURCE_USER));
    TRY_VOID(mark_ours(fork, club_id, nation_id));
    return {};
}

VoidResult fork_for_manager(const std::filesystem::path& edition_folder, std::string_view open_id,
                            std::string_view new_id, std::optional<std::int64_t> club_id,
                            std::optional<std::int64_t> nation_id, const std::vector<ManagerEntry>& roster) {
    if (new_id == open_id) return {};
    auto new_path = save_db_path(edition_folder, new_id);
    bool reuse = false;
    if (path_exists(new_path)) {
        // Fork stems are bare entity ids, so another career's save may lie here: only an empty file or a
        // copy of this very save that failed before its roster was stored counts as a leftover.
        std::error_code ec;
        bool empty_file = std::filesystem::file_size(new_path, ec) == 0 && !ec;
        bool leftover = empty_file;
        if (!empty_file) {
            auto existing = open_ro_connection(new_path);
            if (existing && !manager_roster(*existing).empty()) {
                reuse = true;
            } else if (existing && latest_save_meta(*existing) == std::optional<std::string>(open_id)) {
                leftover = true;
            }
        }
        if (!reuse && !leftover)
            return fail(fmt::format("another save already uses {}.sqlite — refusing to delete it", new_id));
        if (leftover) TRY_VOID(delete_save_files(edition_folder, new_id));
    }
    if (!reuse) TRY_VOID(fork_save(edition_folder, open_id, new_id, club_id, nation_id));
    auto fork = TRY(open_save_db(edition_folder, new_id));
    TRY_VOID(set_manager_roster(fork, roster));
    return {};
}

VoidResult merge_save_into(const std::filesystem::path& edition_folder, std::string_view into,
                           std::string_view from) {
    TRY_VOID(validate_save_id(into));
    TRY_VOID(validate_save_id(from));
    if (into == from) return {};
    auto from_path = save_db_path(edition_folder, from);
    if (!file_info_readable(from_path)) return {};
    (void)TRY(open_save_db(edition_folder, from)); // brought to the current schema, then closed
    std::optional<std::int64_t> into_manager;
    {
        auto into_db = TRY(open_save_db(edition_folder, into));
        into_manager = newest_manager_uid(into_db);
    }
    std::optional<CareerKey> from_key;
    {
        auto from_db = TRY(open_save_db(edition_folder, from));
        from_key = newest_career_key(from_db);
    }
    // A fork keeps the save id of the save it was copied from, so a fork of the receiving save qualifies.
    bool same_career =
        from_key && (from_key->save_id == into || (into_manager && into_manager == from_key->manager_uid));
    if (!same_career) return {};
    {
        auto into_db = TRY(open_save_db(edition_folder, into));
        TRY_VOID(merge_user_artifacts(into_db, from_path));
    }
    {
        auto from_db = TRY(open_save_db(edition_folder, from));
        (void)from_db.set_busy_timeout(SWITCH_BUSY_TIMEOUT_MS);
        (void)save_checkpoint(from_db);
    }
    auto saves = saves_folder(edition_folder);
    (void)remove_side_files(saves, from);
    std::error_code ec;
    std::filesystem::rename(from_path, retire_save_file(saves, from), ec);
    if (ec) return fail(io_error_text(ec));
    return {};
}

namespace {

// One detected job and at least one job added by hand that is not primary: all of them use one database.
const ManagerEntry* shared_roster_detected_job(const std::vector<ManagerEntry>& roster) {
    const ManagerEntry* detected = nullptr;
    bool has_shared_job = false;
    for (const ManagerEntry& entry : roster) {
        if (!entry.manual) {
            if (detected) return nullptr;
            detected = &entry;
        } else if (!entry.primary) {
            has_shared_job = true;
        }
    }
    return has_shared_job ? detected : nullptr;
}

// Merges the target job's separate database into the shared save. When that database is the open save,
// the shared save is installed first, so the file is never retired under live connections; a failing
// merge puts the old save back.
VoidResult merge_into_shared(const std::filesystem::path& edition_folder, std::string_view shared_id,
                             std::string_view target_id, OpenSaveSlots& open) {
    bool merges_open_save = open.file && same_file(*open.file, save_db_path(edition_folder, target_id));
    if (!merges_open_save) return merge_save_into(edition_folder, shared_id, target_id);
    (void)TRY(open_saved(edition_folder, open.save, open.save_ro, std::string(shared_id)));
    auto merged = merge_save_into(edition_folder, shared_id, target_id);
    if (!merged) {
        if (!path_exists(save_db_path(edition_folder, target_id))) return merged;
        (void)open_saved(edition_folder, open.save, open.save_ro, std::string(target_id));
    }
    return merged;
}

} // namespace

Result<std::string> switch_save_manager(const std::filesystem::path& edition_folder, std::string_view open_id,
                                        const ManagerEntry& target, const std::vector<ManagerEntry>& roster,
                                        OpenSaveSlots& open) {
    bool fm27 = open_id.size() > 4 && open_id.starts_with(FM27_SAVE_ID_PREFIX);
    const ManagerEntry* detected = shared_roster_detected_job(roster);
    bool shared_job = target.manual && !target.primary;
    if (!detected || !(shared_job || !target.manual)) {
        std::string new_id = edition_save_id(fm27, scope_save_id(target, roster));
        TRY_VOID(fork_for_manager(edition_folder, open_id, new_id, target.club_id, target.nation_id, roster));
        return new_id;
    }
    std::string home_id = edition_save_id(fm27, scope_save_id(*detected, roster));
    std::string shared_id =
        path_exists(save_db_path(edition_folder, home_id)) ? home_id : std::string(open_id);
    if (shared_job) {
        std::string target_id = edition_save_id(fm27, scope_save_id(target, roster));
        if (target_id != shared_id) TRY_VOID(merge_into_shared(edition_folder, shared_id, target_id, open));
    }
    auto shared = TRY(open_save_db(edition_folder, shared_id));
    TRY_VOID(shared.execute("UPDATE save_meta SET managed_club_id = ?1, managed_club_source = 'user'",
                            target.club_id));
    TRY_VOID(shared.execute("UPDATE save_meta SET managed_nation_id = ?1, managed_nation_source = 'user'",
                            target.nation_id));
    TRY_VOID(mark_ours(shared, target.club_id, target.nation_id));
    return shared_id;
}

} // namespace tessary::db

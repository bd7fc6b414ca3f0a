#include "db/save_registry.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "db/io_error.hpp"
#include "db/read_status.hpp"
#include "db/save_meta.hpp"
#include "db/save_schema.hpp"
#include "db/utf8.hpp"
#include "logging/log.hpp"

namespace tessary::db {

namespace {

constexpr std::string_view LOG_TARGET = "app_lib::db::save_registry";
constexpr std::string_view DB_UPDATE_PREFIX = "compat:db_update:";

bool file_info_readable(const std::filesystem::path& path) {
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    return !ec && std::filesystem::exists(status);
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
        log::warn(LOG_TARGET,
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
    if (!file_info_readable(save_db_path(edition_folder, stem))) return std::nullopt;
    auto connection = open_save_db(edition_folder, stem);
    if (!connection) {
        if (connection.error().starts_with(DB_UPDATE_PREFIX)) return fail(std::move(connection).error());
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
    entry.needs_reload = data_epoch(*connection) < CURRENT_DATA_EPOCH;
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

} // namespace tessary::db

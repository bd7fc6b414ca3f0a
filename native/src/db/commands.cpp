#include "db/commands.hpp"

#include <nlohmann/json.hpp>

#include "db/backup.hpp"
#include "db/editions.hpp"
#include "db/read_status.hpp"
#include "db/save_registry.hpp"
#include "db/utf8.hpp"

namespace tessary::db {

namespace {

constexpr std::string_view OPEN_SAVE_NOT_DELETABLE = "cannot delete the save that is open";

Result<std::vector<SaveListEntry>> db_list_saves(const app::AppHandle& app) {
    return list_saves(TRY(saves_dir(app)));
}

Result<SaveListEntry> db_open_saved(const app::AppHandle& app, std::optional<std::string> file_stem,
                                    app::SaveDb& save, app::SaveDbRo& save_ro) {
    bool fm27 = file_stem ? file_stem->starts_with(FM27_SAVE_ID_PREFIX) : current_edition_is_fm27(app);
    std::filesystem::path folder = edition_data_dir(fm27, TRY(app.app_data_dir()));
    SaveListEntry entry = TRY(open_saved(folder, save, save_ro, file_stem));
    set_active_edition(app, fm27 ? app::Edition::Fm27 : app::Edition::Fm26);
    return entry;
}

// The open save's database file, read under the SaveDb lock and nothing else. Reading a path is safe
// even after another task failed inside the lock, so a poisoned lock is read through.
std::optional<std::filesystem::path> open_save_file(const app::AppHandle& app) {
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
    TRY_VOID(validate_save_id(file_stem));
    if (auto open_file = open_save_file(app)) {
        std::error_code ec;
        if (std::filesystem::equivalent(*open_file, save_db_path(folder, file_stem), ec) && !ec)
            return fail(std::string(OPEN_SAVE_NOT_DELETABLE));
    }
    return delete_save_files(folder, file_stem);
}

VoidResult db_set_save_label(const app::AppHandle& app, std::string file_stem,
                             std::optional<std::string> label) {
    std::filesystem::path folder = TRY(saves_dir(app));
    std::optional<std::string> trimmed;
    if (label) {
        std::string_view text = utf8::trim_white_space(*label);
        if (!text.empty()) trimmed = std::string(text);
    }
    return set_save_label(folder, file_stem, trimmed);
}

Result<ReadStatus> db_query_read_status(app::SaveDb& save) {
    auto guard = TRY(save.lock());
    if (!*guard) return ReadStatus{};
    return read_status(**guard);
}

Result<std::optional<ManagedScope>> db_query_human_managed(app::SaveDb& save) {
    auto guard = TRY(save.lock());
    if (!*guard) return std::optional<ManagedScope>();
    return human_managed_scope(**guard);
}

} // namespace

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
    };
}

} // namespace tessary::db

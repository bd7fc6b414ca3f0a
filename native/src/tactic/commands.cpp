/*
 * Runs the import, listing and deletion of tactics and binds the three functions to command names.
 * An import goes from the chosen path to a name and bytes, through the edition gate and the
 * decoder, and ends as a row in the save's table. The save's lock is taken after the dialog, the
 * file read and the decoding, so a user lingering in the dialog does not hold it. Without an open
 * save the import fails, while the delete succeeds and does nothing.
 */
#include "tactic/commands.hpp"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <variant>

#include "app/managed_states.hpp"
#include "core/utf8.hpp"
#include "db/commands.hpp"
#include "db/commands/open_save.hpp"
#include "db/editions.hpp"
#include "db/io_error.hpp"
#include "fmf/container.hpp"
#include "fmgame/game_user_folders.hpp"
#include "platform/save_dialog.hpp"
#include "tactic/import.hpp"
#include "json/encode.hpp"

namespace tessary::tactic {

namespace {

// A sequence length of 0 marks bytes that form no valid sequence; returning there also keeps the
// loop from standing still.
bool is_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = utf8_sequence_length(text.substr(at));
        if (length == 0) return false;
        at += length;
    }
    return true;
}

// The result becomes the key of the stored row, so a second file with the same stem replaces the
// first one's slots. Just the last extension is dropped: 4-3-3.v2.fmf gives 4-3-3.v2. The empty
// test is needed because is_utf8 accepts an empty text.
std::string tactic_name(const std::filesystem::path& path) {
    std::string stem = path.stem().string();
    if (stem.empty() || !is_utf8(stem)) return std::string(FALLBACK_TACTIC_NAME);
    return stem;
}

Result<fmf::Bytes> read_whole_file(const std::filesystem::path& path) {
    std::error_code error;
    // Linux lets a directory be opened for reading, so that case is caught before the open. If the
    // lookup itself fails, the answer is false and the open below gets to report the problem.
    if (std::filesystem::is_directory(path, error))
        return fail(db::io_error_text(std::make_error_code(std::errc::is_a_directory)));
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(db::io_error_text(std::error_code(errno, std::generic_category())));
    fmf::Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return fail(db::io_error_text(std::error_code(errno, std::generic_category())));
    return bytes;
}

std::int64_t now_seconds() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    // A clock set before 1970 gives 0 instead of a negative time.
    return seconds < 0 ? 0 : static_cast<std::int64_t>(seconds);
}

Result<ImportedTactic> tactic_import_fmf(const app::AppHandle& app, app::SaveDb& save) {
    const auto& dialog = app.platform().save_dialog;
    if (!dialog) return fail("no save dialog is available");
    auto chosen = TRY(dialog->ask_open(platform::OpenDialogRequest{
        .filter_name = std::string(TACTIC_FILTER_NAME),
        .extensions = {std::string(TACTIC_EXTENSION)},
        .start_folder = fmgame::game_documents_dir(app, TACTICS_FOLDER),
    }));
    if (!chosen) return fail("cancelled");
    const auto* path = std::get_if<std::filesystem::path>(&*chosen);
    if (!path) return fail("URL is not a valid path");

    std::string name = tactic_name(*path);
    auto bytes = TRY(read_whole_file(*path));
    const auto edition = db::current_edition_is_fm27(app) ? compat::EditionId::Fm27 : compat::EditionId::Fm26;
    auto tactic = read_gated_tactic(bytes, name, edition);
    if (!tactic) return fail(tactic.error().text());
    const std::int64_t imported_at = now_seconds();

    auto guard = TRY(save.lock());
    // The lock can be held with no save behind it, so this is tested after locking and before the
    // connection is used.
    if (!*guard) return fail(std::string(db::NO_SAVE_OPEN));
    TRY_VOID(store_imported_tactic(**guard, *tactic, imported_at));
    // Name and slots are moved out after the store has read them, and the answer carries the same
    // time as the row.
    return ImportedTactic{std::move(tactic->name), std::move(tactic->slots), imported_at};
}

Result<std::vector<ImportedTactic>> db_list_imported_tactics(app::SaveDb& save) {
    return db::on_open_save(save, std::vector<ImportedTactic>{},
                            [](db::Connection& connection) { return list_imported_tactics(connection); });
}

VoidResult db_delete_imported_tactic(std::string name, app::SaveDb& save) {
    auto guard = TRY(save.lock());
    if (!*guard) return {};
    return delete_imported_tactic(**guard, name);
}

} // namespace

std::vector<app::Command> tactic_commands() {
    using app::arg;
    using app::Mode;
    using app::state;
    return {
        app::command<tactic_import_fmf>("tactic_import_fmf", Mode::Async, app::app_handle,
                                        state<app::SaveDb>("save")),
        app::command<db_list_imported_tactics>("db_list_imported_tactics", Mode::Async,
                                               state<app::SaveDb>("save")),
        app::command<db_delete_imported_tactic>("db_delete_imported_tactic", Mode::Async,
                                                arg<std::string>("name"), state<app::SaveDb>("save")),
    };
}

} // namespace tessary::tactic

/*
 * Connects the page's shortlist commands to the file dialogs, the disk and the shortlist reader
 * and writer. Import asks for a file, reads it whole and parses it behind the edition checks;
 * export runs its check and builds the bytes first, then asks where to write them. Both open the
 * dialog in the game's shortlist folder, which the third command reports as text. A cancelled
 * dialog is a success with an empty optional, while a failure comes back as an error.
 */
#include "shortlist_fmf/commands.hpp"

#include <filesystem>
#include <variant>

#include "compat/availability.hpp"
#include "compat/compat_error.hpp"
#include "compat/enums.hpp"
#include "core/file_io.hpp"
#include "core/utf8.hpp"
#include "db/editions.hpp"
#include "fmgame/game_user_folders.hpp"
#include "logging/log.hpp"
#include "platform/save_dialog.hpp"

namespace tessary::shortlist_fmf {

namespace {
namespace shortlist_commands {

constexpr std::string_view SHORTLISTS_FOLDER = "shortlists";

Result<std::shared_ptr<platform::SaveDialog>> file_dialog(const app::AppHandle& app) {
    const auto& dialog = app.platform().save_dialog;
    if (!dialog) return fail("no save dialog is available");
    return dialog;
}

// A dialog may answer with something other than a file system path; only a path can be read or
// written here, so the rest is an error.
Result<std::filesystem::path> chosen_path(const platform::SaveLocation& chosen) {
    const auto* path = std::get_if<std::filesystem::path>(&chosen);
    if (!path) return fail("URL is not a valid path");
    return *path;
}

} // namespace shortlist_commands
} // namespace

using namespace shortlist_commands;

Result<std::optional<ShortlistImport>> shortlist_import_fmf(const app::AppHandle& app) {
    auto dialog = TRY(file_dialog(app));
    auto chosen = TRY(dialog->ask_open(
        platform::OpenDialogRequest{.filter_name = std::string(SHORTLIST_FILTER_NAME),
                                    .extensions = {std::string(SHORTLIST_EXTENSION)},
                                    .start_folder = fmgame::game_documents_dir(app, SHORTLISTS_FOLDER)}));
    // Must come before chosen_path, which needs an actual choice.
    if (!chosen) return std::optional<ShortlistImport>();
    const auto path = TRY(chosen_path(*chosen));
    const auto bytes = TRY(read_file_bytes(path));
    // The bytes are checked against the edition in use now, so the same file can be accepted under
    // one edition and refused under another.
    auto list = read_gated_shortlist(bytes, db::current_edition_is_fm27(app));
    if (!list) return fail(list.error().text());
    log::info(SHORTLIST_LOG_TARGET, "shortlist_import_fmf: {} uids ({}) from {}", list->uids.size(),
              list->kind, utf8_lossy(path.native()));
    return std::optional<ShortlistImport>(std::move(*list));
}

Result<std::optional<std::string>> shortlist_export_fmf(const std::string& name,
                                                        const std::vector<std::uint64_t>& uids,
                                                        const std::optional<std::string>& kind,
                                                        const app::AppHandle& app) {
    const bool is_fm27 = db::current_edition_is_fm27(app);
    const auto edition = is_fm27 ? compat::EditionId::Fm27 : compat::EditionId::Fm26;
    // Refusing before the dialog opens spares the user from choosing a place for a file that will
    // not be written.
    if (!compat::capability_gate(edition, compat::Capability::ShortlistExport))
        return fail(compat::CompatError{
            compat::CompatError::NotCertified{compat::Capability::ShortlistExport, edition}}
                        .text());
    // Built in memory before the dialog, so a list that cannot be encoded fails without any file
    // being touched. A missing kind means players, and the writer treats any word but "staff" the
    // same way.
    const auto bytes = TRY(write_shortlist_fmf(name, uids, kind.value_or("player"), is_fm27));

    auto dialog = TRY(file_dialog(app));
    auto chosen = TRY(dialog->ask(
        platform::SaveDialogRequest{.suggested_name = proposed_file_name(name),
                                    .filter_name = std::string(SHORTLIST_FILTER_NAME),
                                    .extensions = {std::string(SHORTLIST_EXTENSION)},
                                    .start_folder = fmgame::game_documents_dir(app, SHORTLISTS_FOLDER)}));
    if (!chosen) return std::optional<std::string>();
    const auto path = TRY(chosen_path(*chosen));
    TRY_VOID(write_file_bytes(path, bytes));
    // The text returned to the page is the same as the one logged.
    std::string shown = utf8_lossy(path.native());
    log::info(SHORTLIST_LOG_TARGET, "shortlist_export_fmf: wrote {} uids to {}", uids.size(), shown);
    return std::optional<std::string>(std::move(shown));
}

std::optional<std::string> shortlist_find_folder(const app::AppHandle& app) {
    auto folder = fmgame::game_documents_dir(app, SHORTLISTS_FOLDER);
    if (!folder) return std::nullopt;
    return utf8_lossy(folder->native());
}

// The extractors after the mode stand in the order of the function's parameters, so a new
// parameter needs its extractor at the same position.
std::vector<app::Command> shortlist_fmf_commands() {
    return {
        app::command<shortlist_import_fmf>("shortlist_import_fmf", app::Mode::Async, app::app_handle),
        app::command<shortlist_export_fmf>("shortlist_export_fmf", app::Mode::Async,
                                           app::arg<std::string>("name"),
                                           app::arg<std::vector<std::uint64_t>>("uids"),
                                           app::arg<std::optional<std::string>>("kind"), app::app_handle),
        app::command<shortlist_find_folder>("shortlist_find_folder", app::Mode::Async, app::app_handle),
    };
}

} // namespace tessary::shortlist_fmf

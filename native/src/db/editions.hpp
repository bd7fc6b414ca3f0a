#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_handle.hpp"
#include "app/managed_states.hpp"
#include "core/result.hpp"
#include "db/connection.hpp"

// The two editions' separate careers on disk: FM27 save ids carry the prefix "fm27_" and FM27 save
// databases live in a data folder of their own ("editions/fm27" under the application-data folder).
namespace tessary::db {

inline constexpr std::string_view FM27_SAVE_ID_PREFIX = "fm27_";

// "Fm26" / "Fm27", as the log line of an edition change writes them.
std::string_view edition_debug_text(app::Edition edition) noexcept;
// "fm26" / "fm27", as user messages name them.
std::string_view edition_label(bool fm27) noexcept;

// FM27 ids get the prefix unless they already carry it (exact case); FM26 ids are never changed.
std::string edition_save_id(bool fm27, std::string_view save_id);
// Whether a folder name such as "Football Manager 26" or "Football Manager 2027" names the edition.
bool is_edition_name(bool fm27, std::string_view name);
// The edition named by the component nearest the root; FM26 is tested before FM27 per component.
// Components are split at both "/" and "\", as game paths are Windows paths.
std::optional<app::Edition> edition_from_path(std::string_view path);
// The application-data folder itself for FM26, "editions/fm27" inside it for FM27. Creates nothing.
std::filesystem::path edition_data_dir(bool fm27, const std::filesystem::path& app_data_dir);

// True only while ActiveEdition is registered, readable and holds FM27.
bool current_edition_is_fm27(const app::AppHandle& app);
// The active edition's data folder (not its "saves" subfolder); creates the FM27 "saves" folder.
Result<std::filesystem::path> saves_dir(const app::AppHandle& app);
// Stores the edition, logging a change; an unregistered state or a poisoned lock changes nothing.
void set_active_edition(const app::AppHandle& app, app::Edition edition);

// A refusal when the open career belongs to the other edition than the running game; nothing when the
// editions agree or the career's save id cannot be read.
std::optional<std::string> check_open_career_edition(Connection& connection, bool running_fm27);

// The next directory of a listing whose UTF-8 name names the edition; nothing when the listing is done.
// Entries that cannot be read are passed over.
std::optional<std::filesystem::path> scan_user_data_folder(std::filesystem::directory_iterator& listing,
                                                           bool fm27);

// For each edition folder of a listing, the existing directories "{entry}/{relative}" and then
// "{entry}/cloud/{relative}", one per call; the listing advances only when an entry's candidates are
// used up.
class UserDataFolderCandidates {
public:
    UserDataFolderCandidates(std::filesystem::directory_iterator listing, bool fm27,
                             std::filesystem::path relative)
        : listing_(std::move(listing)), fm27_(fm27), relative_(std::move(relative)) {}
    std::optional<std::filesystem::path> next();

private:
    std::filesystem::directory_iterator listing_;
    bool fm27_;
    std::filesystem::path relative_;
    std::vector<std::filesystem::path> pending_; // candidates of the current entry, last first
};

UserDataFolderCandidates collect_user_data_folders(std::filesystem::directory_iterator listing, bool fm27,
                                                   std::filesystem::path relative);

} // namespace tessary::db

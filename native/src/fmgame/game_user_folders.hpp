#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_handle.hpp"

// Where the game keeps its user data (shortlists, tactics, save games, graphics): a folder named after
// the edition under "Sports Interactive" of the user's Documents or local application-data folder, each
// subfolder also under a "cloud" folder. On this machine the game runs under Steam's Proton, whose
// Windows user folders lie in the Steam libraries, so each of the two known folders is a list. Nothing is
// cached and nothing fails: a folder that cannot be found is answered with none.
namespace tessary::fmgame {

inline constexpr std::string_view FAMILY_FOLDER = "Sports Interactive";

// The Windows user folder ("pfx/drive_c/users/steamuser") of every Proton prefix: for each library in
// its order, the entries of its "steamapps/compatdata" in path order that hold one.
std::vector<std::filesystem::path> proton_user_folders(const std::vector<std::string>& libraries);

// The Documents folder, then every Proton prefix's "Documents".
std::vector<std::filesystem::path> documents_folders(const app::AppHandle& app);
// The local application-data folder, then every Proton prefix's "AppData/Local".
std::vector<std::filesystem::path> local_app_data_folders(const app::AppHandle& app);

// Every Documents folder, then every local application-data folder, each joined with "Sports
// Interactive".
std::vector<std::filesystem::path> game_user_roots(const app::AppHandle& app);

// The game's user subfolder of that name for the active edition.
std::optional<std::filesystem::path> game_documents_dir(const app::AppHandle& app, std::string_view sub);

// The subfolder under the first root that has one: the edition's two folder names first (each with its
// "cloud" form), else the greatest in path order of all edition folders' subfolders and "cloud"
// subfolders.
std::optional<std::filesystem::path> find_game_user_subfolder(const std::vector<std::filesystem::path>& roots,
                                                              bool is_fm27, std::string_view sub);

// The edition folder itself under the base: one of its two names, else the greatest edition folder in
// path order; never a "cloud" folder.
std::optional<std::filesystem::path> find_game_edition_folder(const std::filesystem::path& base,
                                                              bool is_fm27);

} // namespace tessary::fmgame

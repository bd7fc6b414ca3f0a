#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows_registry.hpp"

// Where the Steam client lives and which library folders it knows. A copy of the game installed
// through Steam lies under "steamapps/common" of one of these folders. Nothing here fails: a missing
// client or an unreadable file only means fewer folders.
namespace tessary::steam {

// The Steam client's folder: HKCU "Software\Valve\Steam" value SteamPath, then HKLM
// "SOFTWARE\WOW6432Node\Valve\Steam" value InstallPath. Without either (always so on a machine without a
// registry), "$HOME/.steam/steam" or else "$XDG_DATA_HOME/Steam", whichever is an existing folder.
std::optional<std::string> steam_install_path(const platform::Registry& registry);

// The library folders named in the client's "steamapps/libraryfolders.vdf", then the client's folder
// itself (in its backslash form first when it is a Windows path); none only when there is no client.
std::optional<std::vector<std::string>> steam_library_folders(const platform::Registry& registry);

// The "path" values of a libraryfolders.vdf text, in file order, without empties and exact duplicates.
std::vector<std::string> parse_libraryfolders_vdf(std::string_view text);

// Appends the folder unless it is empty or already listed byte for byte.
void push_unique_folder(std::vector<std::string>& folders, std::string folder);

// The text between the first two double quotes, each "\\" pair read as one backslash; none when the
// text holds fewer than two quotes.
std::optional<std::string> first_quoted_value(std::string_view text);

} // namespace tessary::steam

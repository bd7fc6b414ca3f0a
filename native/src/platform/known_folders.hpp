#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

// The user's folders, by the XDG base-directory rules: where Windows keeps roaming and local
// application data, this machine keeps $XDG_DATA_HOME; the cache is $XDG_CACHE_HOME. The documents
// folder is the one xdg-user-dirs names.
namespace tessary::platform {

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share; nothing without a home.
std::optional<std::filesystem::path> data_home();
// $XDG_CACHE_HOME when it is an absolute path, else $HOME/.cache; nothing without a home.
std::optional<std::filesystem::path> cache_home();
// XDG_DOCUMENTS_DIR of ${XDG_CONFIG_HOME:-$HOME/.config}/user-dirs.dirs, else $HOME/Documents; nothing
// without either.
std::optional<std::filesystem::path> documents_dir();

// The XDG_DOCUMENTS_DIR of a user-dirs.dirs text: the last assignment of a double-quoted absolute path
// or one beginning "$HOME/" (backslash escapes read as the character they protect). Other forms, and
// "$HOME/" paths without a home, are passed over.
std::optional<std::filesystem::path>
documents_dir_from_user_dirs(std::string_view text, const std::optional<std::filesystem::path>& home);

} // namespace tessary::platform

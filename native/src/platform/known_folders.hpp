#pragma once

#include <filesystem>
#include <optional>

// The user's folders, by the XDG base-directory rules: where Windows keeps roaming and local
// application data, this machine keeps $XDG_DATA_HOME; the cache is $XDG_CACHE_HOME.
namespace tessary::platform {

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share; nothing without a home.
std::optional<std::filesystem::path> data_home();
// $XDG_CACHE_HOME when it is an absolute path, else $HOME/.cache; nothing without a home.
std::optional<std::filesystem::path> cache_home();

} // namespace tessary::platform

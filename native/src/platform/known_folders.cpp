#include "platform/known_folders.hpp"

#include <cstdlib>

namespace tessary::platform {

namespace {

std::optional<std::filesystem::path> xdg_folder(const char* variable, const char* under_home) {
    if (const char* value = std::getenv(variable); value && *value) {
        std::filesystem::path path(value);
        if (path.is_absolute()) return path;
    }
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / under_home;
    return std::nullopt;
}

} // namespace

std::optional<std::filesystem::path> data_home() {
    return xdg_folder("XDG_DATA_HOME", ".local/share");
}

std::optional<std::filesystem::path> cache_home() {
    return xdg_folder("XDG_CACHE_HOME", ".cache");
}

} // namespace tessary::platform

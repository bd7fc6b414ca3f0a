/*
 * Works out the application's data, log and cache folders as optional paths, and turns a missing
 * one into an error only when its AppHandle accessor is called.
 */
#include "app/app_handle.hpp"

#include "app/identity.hpp"
#include "platform/known_folders.hpp"

namespace tessary::app {

namespace {

Result<std::filesystem::path> known(const std::optional<std::filesystem::path>& folder) {
    if (!folder) return fail("unknown path");
    return *folder;
}

} // namespace

AppFolders AppFolders::from_environment() {
    AppFolders folders;
    if (auto data = platform::data_home()) {
        folders.data_dir = *data / IDENTIFIER;
        // Logs sit inside the data folder, so without a data home both stay unset, while the cache
        // folder is looked up independently.
        folders.log_dir = *data / IDENTIFIER / "logs";
    }
    if (auto cache = platform::cache_home()) folders.cache_dir = *cache / IDENTIFIER;
    return folders;
}

AppFolders AppFolders::under(const std::filesystem::path& root) {
    return AppFolders{root / "data", root / "data" / "logs", root / "cache"};
}

Result<std::filesystem::path> AppHandle::app_data_dir() const {
    return known(folders_.data_dir);
}
Result<std::filesystem::path> AppHandle::app_log_dir() const {
    return known(folders_.log_dir);
}
Result<std::filesystem::path> AppHandle::app_cache_dir() const {
    return known(folders_.cache_dir);
}

} // namespace tessary::app

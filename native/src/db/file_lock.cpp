#include "db/file_lock.hpp"

#include <map>
#include <string>
#include <system_error>

namespace tessary::db {

namespace {

std::shared_ptr<std::mutex> mutex_of(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
    std::string key = ec ? path.string() : canonical.string();

    // One mutex per file for as long as someone holds or waits for it; the table forgets the rest.
    static std::mutex table_mutex;
    static std::map<std::string, std::weak_ptr<std::mutex>> table;
    std::lock_guard lock(table_mutex);
    for (auto it = table.begin(); it != table.end();)
        it = it->second.expired() ? table.erase(it) : std::next(it);
    std::weak_ptr<std::mutex>& entry = table[key];
    auto mutex = entry.lock();
    if (!mutex) {
        mutex = std::make_shared<std::mutex>();
        entry = mutex;
    }
    return mutex;
}

} // namespace

DatabaseFileLock::DatabaseFileLock(const std::filesystem::path& path)
    : mutex_(mutex_of(path)), held_(*mutex_) {}

} // namespace tessary::db

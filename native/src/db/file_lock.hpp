#pragma once

#include <filesystem>
#include <memory>
#include <mutex>

// Work that needs a database file to itself within this program (the copy taken before a schema update
// and the update itself) holds the file's lock: callers naming one file, by whatever path, take turns.
// Other processes are not held back; SQLite's own locking covers them.
namespace tessary::db {

class DatabaseFileLock {
public:
    // Waits until no other holder of the same file's lock is left. Files are told apart by their
    // canonical path (a path that cannot be resolved stands for itself).
    explicit DatabaseFileLock(const std::filesystem::path& path);

private:
    std::shared_ptr<std::mutex> mutex_;
    std::unique_lock<std::mutex> held_;
};

} // namespace tessary::db

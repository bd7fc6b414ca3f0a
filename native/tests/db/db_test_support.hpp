#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "db/connection.hpp"
#include "db/migrations.hpp"
#include "logging/log.hpp"

namespace tessary::db::testing {

using Rows = std::vector<std::vector<std::string>>;

// Every row of a query, each value as text ("NULL" for NULL).
inline Rows query_rows(Connection& connection, std::string_view sql) {
    auto statement = connection.prepare(sql);
    if (!statement) {
        ADD_FAILURE() << sql << ": " << statement.error();
        return {};
    }
    Rows rows;
    for (;;) {
        auto row = statement->step();
        if (!row) {
            ADD_FAILURE() << sql << ": " << row.error();
            break;
        }
        if (!*row) break;
        std::vector<std::string> values;
        for (int i = 0; i < statement->column_count(); ++i) {
            values.push_back(statement->column_is_null(i) ? "NULL" : statement->column_text(i));
        }
        rows.push_back(std::move(values));
    }
    return rows;
}

// The single value of a one-row, one-column query.
inline std::string query_value(Connection& connection, std::string_view sql) {
    Rows rows = query_rows(connection, sql);
    if (rows.size() != 1 || rows[0].size() != 1) {
        ADD_FAILURE() << sql << ": expected one value";
        return {};
    }
    return rows[0][0];
}

inline void exec(Connection& connection, std::string_view sql) {
    auto done = connection.execute_batch(sql);
    ASSERT_TRUE(done) << sql << ": " << done.error();
}

inline Connection open_memory() {
    auto connection = open_rw_connection(":memory:");
    if (!connection) throw std::runtime_error(connection.error());
    return std::move(*connection);
}

// Brings a database to a given version of the per-save schema with the first migrations of the list.
inline void migrate_save_to(Connection& connection, std::uint32_t version) {
    auto migrated = run_migrations(connection, SAVE_COMPONENT, SAVE_MIGRATIONS.first(version));
    ASSERT_TRUE(migrated) << migrated.error();
    ASSERT_EQ(*migrated, version);
}

// An in-memory save database at a version. Each version is migrated once per test run; later calls
// get a page-for-page copy of that database.
inline Connection save_db_at(std::uint32_t version) {
    static std::map<std::uint32_t, Connection> built;
    auto found = built.find(version);
    if (found == built.end()) {
        Connection fresh = open_memory();
        migrate_save_to(fresh, version);
        found = built.emplace(version, std::move(fresh)).first;
    }
    Connection copy = open_memory();
    sqlite3_backup* backup = sqlite3_backup_init(copy.handle(), "main", found->second.handle(), "main");
    if (backup == nullptr || sqlite3_backup_step(backup, -1) != SQLITE_DONE) {
        ADD_FAILURE() << "copying the database at version " << version << ": " << copy.error_message();
    }
    sqlite3_backup_finish(backup);
    return copy;
}

// A freshly migrated in-memory save: the per-save schema at its newest version.
inline Connection fresh_save() {
    return save_db_at(static_cast<std::uint32_t>(SAVE_MIGRATIONS.size()));
}

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tessary-db-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The names in a folder, sorted.
inline std::vector<std::string> folder_names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Collects the log lines written while it lives.
class LogCapture {
public:
    LogCapture() {
        auto installed = log::install(
            {.to_stdout = false, .folder = {}, .to_page = [this](const std::string& line, log::Level) {
                 lines_.push_back(line);
             }});
        if (!installed) throw std::runtime_error(installed.error());
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    ~LogCapture() { log::uninstall(); }
    // The lines that contain a text.
    std::vector<std::string> lines_with(std::string_view text) const {
        std::vector<std::string> found;
        for (const auto& line : lines_) {
            if (line.find(text) != std::string::npos) found.push_back(line);
        }
        return found;
    }

private:
    std::vector<std::string> lines_;
};

} // namespace tessary::db::testing

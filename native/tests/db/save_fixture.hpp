#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "db/save_meta.hpp"
#include "db/save_registry.hpp"
#include "db/save_schema.hpp"
#include "db_test_support.hpp"

// Stored saves laid out on disk as a full read leaves them.
namespace tessary::db::testing {

struct StoredRead {
    std::string save_id;
    std::int64_t last_read_at = 1'000;
    std::int64_t native_count = 10;
    std::int64_t epoch = CURRENT_DATA_EPOCH;
    std::optional<std::int64_t> game_date_packed;
};

inline SaveMetaRecord meta_record(std::string save_id, std::int64_t last_read_at,
                                  std::int64_t native_count = 10,
                                  std::optional<std::int64_t> game_date_packed = std::nullopt) {
    return SaveMetaRecord{std::move(save_id), 77,           2026,       "26.1.0",     last_read_at,
                          native_count,       std::nullopt, "reader/1", std::nullopt, game_date_packed};
}

// Creates "{stem}.sqlite" at the current schema in the edition folder's saves folder with one recorded
// read; gives the open connection for further rows.
inline Connection store_save(const std::filesystem::path& edition_folder, std::string_view stem,
                             const StoredRead& read) {
    auto connection = open_save_db(edition_folder, stem);
    if (!connection) throw std::runtime_error(connection.error());
    auto recorded = record_save_meta(
        *connection, meta_record(read.save_id, read.last_read_at, read.native_count, read.game_date_packed));
    if (!recorded) throw std::runtime_error(recorded.error());
    auto stamped = set_data_epoch(*connection, read.epoch);
    if (!stamped) throw std::runtime_error(stamped.error());
    return std::move(*connection);
}

// A save one migration behind whose pending update fails (a leftover work table of the last migration).
inline void store_save_with_failing_update(const std::filesystem::path& edition_folder,
                                           std::string_view stem) {
    std::filesystem::create_directories(saves_folder(edition_folder));
    auto connection = open_rw_connection(save_db_path(edition_folder, stem));
    ASSERT_TRUE(connection) << connection.error();
    migrate_save_to(*connection, 75); // migration 76 creates fm27_recruit_076 without IF NOT EXISTS
    ASSERT_TRUE(record_save_meta(*connection, meta_record(std::string(stem), 5'000)));
    exec(*connection, "CREATE TABLE fm27_recruit_076 (x INTEGER)");
}

} // namespace tessary::db::testing

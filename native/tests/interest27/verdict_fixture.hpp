/*
 * Builds SQL statements that fill a fresh save database with one save_meta row and stored
 * verdicts. insert_meta writes the state of the last read, while store_interest and store_recruit
 * write verdict rows stamped with a ReadKey. A default MetaRow and the default KEY hold the same
 * read time, game date and club, so a verdict stored without a key agrees with a default meta row.
 * A test that wants them to disagree changes a MetaRow field or passes another key.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "../db/db_test_support.hpp"
#include "db/migrations.hpp"
#include "interest27/read_key.hpp"

// Save databases holding stored FM27 verdicts, for the look-ups of this module and their callers.
namespace tessary::interest27::testing {

inline db::Connection current_save_db() {
    return db::testing::fresh_save();
}

// An empty optional becomes the bare word NULL, so the column holds SQL NULL and not a text or a
// zero.
inline std::string sql_value(const std::optional<std::int64_t>& value) {
    return value ? std::to_string(*value) : "NULL";
}
// The single quotes are added here and only around a present value, so callers pass bare text.
inline std::string sql_text(const std::optional<std::string_view>& text) {
    return text ? fmt::format("'{}'", *text) : "NULL";
}

// One save_meta row as a read leaves it.
struct MetaRow {
    std::optional<std::string_view> save_id = "fm27_career";
    std::int64_t last_read_at = 1'000;
    std::optional<std::int64_t> last_fast_read_at;
    std::optional<std::int64_t> game_date_packed = 2'027'100;
    std::optional<std::int64_t> managed_club_id = 77;
};

inline void insert_meta(db::Connection& connection, const MetaRow& row) {
    db::testing::exec(connection,
                      fmt::format("INSERT INTO save_meta (save_id, manager_uid, save_year, fm_version, "
                                  "last_read_at, native_count, reader_version, last_fast_read_at, "
                                  "game_date_packed, managed_club_id) VALUES ({}, 1, 2027, '27.0.0', {}, 10, "
                                  "'reader/1', {}, {}, {})",
                                  sql_text(row.save_id), row.last_read_at, sql_value(row.last_fast_read_at),
                                  sql_value(row.game_date_packed), sql_value(row.managed_club_id)));
}

// Repeats last_read_at, game_date_packed and managed_club_id of a default MetaRow; change both
// places together.
inline constexpr ReadKey KEY{1'000, 2'027'100, 77};

inline void store_interest(db::Connection& connection, std::int64_t uid, std::string_view verdict_class,
                           std::optional<std::string_view> reason, const ReadKey& key = KEY) {
    // No column names are given, so the values must keep the table's column order. OR REPLACE lets
    // a later verdict take the place of a row it clashes with on a unique key.
    db::testing::exec(connection,
                      fmt::format("INSERT OR REPLACE INTO fm27_interest VALUES ({}, '{}', {}, {}, {}, {}, 5)",
                                  uid, verdict_class, sql_text(reason), key.read_at, key.game_date_packed,
                                  key.club_id));
}

inline void store_recruit(db::Connection& connection, std::string_view kind, std::int64_t uid,
                          std::string_view verdict_class, std::optional<std::string_view> reason,
                          const ReadKey& key = KEY) {
    db::testing::exec(
        connection,
        fmt::format("INSERT OR REPLACE INTO fm27_recruit VALUES ('{}', {}, '{}', {}, {}, {}, {}, 5)", kind,
                    uid, verdict_class, sql_text(reason), key.read_at, key.game_date_packed, key.club_id));
}

} // namespace tessary::interest27::testing

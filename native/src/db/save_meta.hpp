#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "db/connection.hpp"

// The single save_meta row of a save database: which save it is, its last reads, the game process they
// came from, the managed club and nation with who set them, the data epoch. Readers never fail (every
// database error gives the stated fallback); writers hand back SQLite's error and leave the row as it was.
namespace tessary::db {

// Older databases may still hold several rows; every reader takes the newest read, ties to the row
// inserted last. save_id is never the tie-break.
inline constexpr std::string_view NEWEST_SAVE_META_ROW = "ORDER BY last_read_at DESC, rowid DESC LIMIT 1";

inline constexpr std::string_view SOURCE_USER = "user";
inline constexpr std::string_view SOURCE_BINDING = "binding";

// The metadata of one full read, in the order of the upsert's parameters ?1 to ?10.
struct SaveMetaRecord {
    std::string save_id;
    std::int64_t manager_uid = 0;
    std::int32_t save_year = 0;
    std::string fm_version;
    std::int64_t last_read_at = 0; // Unix milliseconds
    std::int64_t native_count = 0;
    std::optional<std::int64_t> plugin_count;
    std::string reader_version;
    std::optional<std::string> plugin_version;
    std::optional<std::int64_t> game_date_packed;
};

// The game process a full read came from: its pid and its creation time (raw FILETIME).
struct FmProcess {
    std::int64_t pid = 0;
    std::int64_t started_at = 0;
    bool operator==(const FmProcess&) const = default;
};

struct ScoutMetaRow {
    bool populated = false;
    std::int64_t player_count = 0;
    std::optional<std::string> populated_at;
};

// The newest row's save_id; nothing without a row, for NULL, and on any error.
std::optional<std::string> latest_save_meta(Connection& connection);
// The greatest stamped data epoch; 0 when none is stamped or on any error.
std::int64_t data_epoch(Connection& connection);
// The newest row's game process, when both of its columns are set.
std::optional<FmProcess> saved_fm_process(Connection& connection);
// scout_meta's single row; a missing row and every other error go back to the caller.
Result<ScoutMetaRow> read_scout_meta_row(Connection& connection);

// Unqualified UPDATEs of the single row: an empty table changes nothing and succeeds.
VoidResult set_data_epoch(Connection& connection, std::int64_t epoch);
VoidResult set_fm_process(Connection& connection, std::int64_t pid, std::int64_t started_at);
VoidResult set_last_fast_read_at(Connection& connection, std::int64_t stamp);
// A "user" source (exactly those four characters) always writes and pins the source to 'user'; any
// other source is a detection, which lands only while the source is NULL or 'binding'.
VoidResult set_managed_club_binding(Connection& connection, std::optional<std::int64_t> club_id,
                                    std::string_view source);
VoidResult set_managed_nation_binding(Connection& connection, std::optional<std::int64_t> nation_id,
                                      std::string_view source);

// Records a full read in one transaction: prunes to the newest row, re-keys it to this save and upserts,
// so a save whose file name changed keeps its label, roster and managed ids. The previous read's
// stamps move to prev_read_at / prev_game_date_packed only for a strictly newer read.
VoidResult record_save_meta(Connection& connection, const SaveMetaRecord& record);

} // namespace tessary::db

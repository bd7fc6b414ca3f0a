#pragma once

#include <cstdint>

#include "core/result.hpp"
#include "db/connection.hpp"

namespace tessary::db {

// The data epoch stamped into save_meta.data_epoch by every full read of this build. A save below it
// lacks data only a new read supplies; one at 11 or below also gets the statistics repair when opened.
inline constexpr std::int64_t CURRENT_DATA_EPOCH = 12;

// Brings a save database to the newest per-save schema (component "save"), then, for saves whose data
// epoch is 11 or below, runs upgrade_save_data (its outcome is ignored). Takes the connection over and
// gives it back; on error the connection is closed and the error is run_migrations' text.
Result<Connection> migrate_save_db(Connection connection);

// Statistics repair for saves read before the detailed season block was tracked: for a player who played
// minutes but has no distance covered, the zeros of the thirteen detail columns mean "not read" and become
// NULL. Gives the number of rows changed. Running it again changes nothing.
Result<std::int64_t> upgrade_save_data(Connection& connection);

} // namespace tessary::db

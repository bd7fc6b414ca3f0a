#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/managed_states.hpp"
#include "core/result.hpp"
#include "db/connection.hpp"
#include "json/value.hpp"

// Whether Scout mode's knowledge is stored for the open save: the stamp of scout_meta.
namespace tessary::scout {

inline constexpr std::string_view NO_SAVE_LOADED = "No save loaded — load a game first";

struct ScoutStatus {
    bool populated = false;
    std::uint32_t count = 0;
    std::optional<std::string> populated_at;
    bool operator==(const ScoutStatus&) const = default;
};

// The stamp of one save: the count as its low 32 bits, unsigned.
Result<ScoutStatus> read_scout_meta(db::Connection& connection);

// The stamp of the open save; not populated with no save open or no stamp row.
Result<ScoutStatus> read_scout_status(app::SaveDb& save_db);

// {"populated", "count", "populated_at"} in that order.
json::Value scout_status_json(const ScoutStatus& status);

// The open save's connection, or the error that no save is loaded.
Result<db::Connection*> no_save_loaded_error(std::optional<db::Connection>& slot);

// The save slot's guard, or the poisoned-lock error.
Result<app::SaveDb::Guard> save_lock_error(Result<app::SaveDb::Guard> locked);

// The text the database layer gives when a one-row query finds no row.
inline constexpr std::string_view NO_ROWS = "Query returned no rows";

} // namespace tessary::scout

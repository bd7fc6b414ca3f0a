#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "db/progression/capture.hpp"

// The upkeep of the tracked players' development history after a read: the managed squad's half of the
// tracking membership, a baseline row for every squad player without history, and a row for every change
// of a tracked player's values or attributes since the capture, dated with the read's in-game date.
namespace tessary::db {

// Forgets the players neither in the managed squad nor on the shortlist.
inline constexpr std::string_view SQL_DROP_UNTRACKED =
    "DELETE FROM tracked_player WHERE club = 0 AND shortlist = 0";

// Whether a player has any history row; an error reads as no.
bool has_history(Connection& connection, std::int64_t uid);

// Whether a player has a tracked_player row; an error reads as no.
bool is_tracked(Connection& connection, std::int64_t uid);

// Copies the player's current five values into a history row at the date; a row already at that date
// stays as it is.
VoidResult insert_history_baseline(Connection& connection, std::int64_t uid, std::int64_t date_packed);

// Brings the club flags of tracked_player in line with the managed squad (each statement on its own),
// then, unless this read is at the capture's own date, writes the read's history in one transaction: the
// rewind when the read is older than the capture's, the baselines and the change rows. Without a game date
// nothing at all is read or written. Gives the number of history statements run: baselines (whether or
// not they inserted a row), value change rows and attribute change rows.
Result<std::uint64_t> sync_progression_history(Connection& connection, const ProgressionCapture& capture,
                                               std::optional<std::int64_t> game_date);

} // namespace tessary::db

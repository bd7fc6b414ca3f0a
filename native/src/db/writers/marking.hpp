#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/result.hpp"
#include "db/connection.hpp"

// The flags a full read derives for every stored player: whether the read returned him (in_save),
// whether he belongs to the human manager's club tree or managed nation (is_ours), and whether he is the
// manager himself (is_human). Each is recomputed over the whole table after a read.
namespace tessary::db {

// A read returning fewer than this share of the largest earlier full read is taken as truncated.
inline constexpr std::int64_t IN_SAVE_THRESHOLD_PCT = 90;

// Sets in_save to 1 for the uids of this read and to 0 for every other player, in one transaction of its
// own; gives the number of rows whose flag changed. A read that looks truncated against the largest
// earlier full read is refused with a warning (0, nothing written).
Result<std::int64_t> mark_in_save(Connection& connection, std::span<const std::int64_t> uids);

// Recomputes is_ours: the players of the managed club and every club below it (by club, by the managed
// row of a player without a club, or by the club owning his contract), then every player of the managed
// nation. Runs in a savepoint of its own, nested in the caller's transaction when there is one, so a
// failure leaves every flag as it was and no reader meets a save where nobody is ours. Gives the rows
// set by the club statement plus those set by the nation statement (a player in both counts twice).
Result<std::int64_t> mark_ours(Connection& connection, std::optional<std::int64_t> managed_club_id,
                               std::optional<std::int64_t> managed_nation_id);

// Sets is_human on the manager's own person; other rows keep what the player write gave them.
Result<std::int64_t> mark_human(Connection& connection, std::int64_t uid);

} // namespace tessary::db

/*
 * Replaces the stored statuses of each given player by deleting his rows and then inserting the
 * ones he was read with. The two public overloads differ only in how they walk their list; both
 * add up the counts write_player returns and stop at the first error, which leaves the players
 * already handled written until the caller rolls back.
 */
#include "db/writers/homegrown_writer.hpp"

#include <string_view>

namespace tessary::db {

namespace {

constexpr std::string_view DELETE_STATUSES = "DELETE FROM player_homegrown WHERE uid = ?1";
// Should two statuses of one player share the table's key, the later one replaces the earlier, yet
// both are counted.
constexpr std::string_view INSERT_STATUS =
    "INSERT OR REPLACE INTO player_homegrown (uid, scope, entity_id, hgty, days) VALUES (?1, ?2, ?3, ?4, ?5)";

Result<std::uint64_t> write_player(Connection& connection, const reader::NativePlayer& player) {
    auto cleared = TRY(connection.prepare_cached(DELETE_STATUSES));
    TRY_VOID(cleared.bind(1, player.uid));
    TRY_VOID(cleared.execute());
    std::uint64_t written = 0;
    for (const auto& status : player.trained_statuses) {
        auto insert = TRY(connection.prepare_cached(INSERT_STATUS));
        TRY_VOID(insert.bind_all(player.uid, status.scope, status.entity_id, status.hgty, status.days));
        TRY_VOID(insert.execute());
        ++written;
    }
    return written;
}

} // namespace

Result<std::uint64_t> write_homegrown(Connection& connection, std::span<const reader::NativePlayer> players) {
    std::uint64_t written = 0;
    for (const auto& player : players)
        written += TRY(write_player(connection, player));
    return written;
}

Result<std::uint64_t> write_homegrown(Connection& connection,
                                      std::span<const reader::NativePlayer* const> players) {
    std::uint64_t written = 0;
    for (const auto* player : players)
        written += TRY(write_player(connection, *player));
    return written;
}

} // namespace tessary::db

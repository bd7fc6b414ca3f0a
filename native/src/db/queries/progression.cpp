/*
 * Reads recorded development history: snapshots of a player's values and changes of his
 * attributes, for one uid or for the whole squad. Each query function fills a local result from
 * three statements run one after another and returns it only when all are read. In the squad
 * version the three statements take the same optional date as ?1. The player list and the
 * snapshots also share the CHANGED condition, which holds both to the same set of players.
 */
#include "db/queries/progression.hpp"

#include <string>
#include <string_view>

#include "db/column_values.hpp"

namespace tessary::db::queries {

namespace {

constexpr std::string_view SQL_TRACKED_SINCE = "SELECT since_date_packed FROM tracked_player WHERE uid = ?1";
// The five values must stay together and in this order, because read_five_values picks them by
// position.
constexpr std::string_view SQL_SNAPSHOTS =
    "SELECT date_packed, ca, pa, value_native, reputation_world, reputation_current\n"
    "FROM player_history WHERE uid = ?1 ORDER BY date_packed ASC";
constexpr std::string_view SQL_ATTR_CHANGES = "SELECT date_packed, attr_key, old_value, new_value\n"
                                              "FROM attr_history WHERE uid = ?1 ORDER BY date_packed ASC, "
                                              "attr_key ASC";

// A player with an attribute change or a snapshot after ?1, or with any history when ?1 is NULL.
constexpr std::string_view CHANGED = "(   EXISTS (SELECT 1 FROM attr_history   ah2 WHERE ah2.uid = p.uid AND "
                                     "(?1 IS NULL OR ah2.date_packed > ?1))\n"
                                     "OR EXISTS (SELECT 1 FROM player_history ph2 WHERE ph2.uid = p.uid AND "
                                     "(?1 IS NULL OR ph2.date_packed > ?1)))";

// CHANGED refers to the player as `p`, so a statement that includes it must give the player table
// that alias. The LEFT JOIN keeps players whose club is not found, and they come without a club
// name.
std::string squad_players_sql() {
    return std::string("SELECT p.uid, p.common_name, p.age, p.native_club_id, c.name\n"
                       "FROM player p LEFT JOIN club c ON c.id = p.native_club_id\n"
                       "WHERE p.is_ours = 1 AND ") +
           std::string(CHANGED);
}

// CHANGED is not needed here, because a row that passes the date test already proves that its
// player qualifies. The IS NULL test opens the window to the whole history: a comparison with NULL
// is never true, so without it an empty `since` would match nothing.
constexpr std::string_view SQL_SQUAD_ATTR_CHANGES =
    "SELECT ah.uid, ah.date_packed, ah.attr_key, ah.old_value, ah.new_value\n"
    "FROM attr_history ah JOIN player p ON p.uid = ah.uid\n"
    "WHERE p.is_ours = 1 AND (?1 IS NULL OR ah.date_packed > ?1)";

// The snapshots in the window, and each player's last one at or before `since` as his baseline.
std::string squad_snapshots_sql() {
    // Taking small numbers for dates, with ?1 = 200 and snapshots at 100, 150 and 250, the result
    // holds 150 as the baseline and 250, and leaves out 100. A player whose first snapshot lies
    // after ?1 gets no baseline, as MAX over no rows is NULL. A baseline can come alone when only
    // an attribute change brought the player in.
    return std::string("SELECT ph.uid, ph.date_packed, ph.ca, ph.pa, ph.value_native, ph.reputation_world, "
                       "ph.reputation_current\n"
                       "FROM player_history ph JOIN player p ON p.uid = ph.uid\n"
                       "WHERE p.is_ours = 1 AND ") +
           std::string(CHANGED) +
           " AND (\n"
           "?1 IS NULL\n"
           "OR ph.date_packed > ?1\n"
           "OR ph.date_packed = (SELECT MAX(x.date_packed) FROM player_history x\n"
           "WHERE x.uid = ph.uid AND x.date_packed <= ?1)\n"
           ")";
}

// The five values of a snapshot, from column `first` on.
VoidResult read_five_values(const Statement& statement, int first, std::optional<std::int64_t>& ca,
                            std::optional<std::int64_t>& pa, std::optional<std::int64_t>& value_native,
                            std::optional<std::int64_t>& reputation_world,
                            std::optional<std::int64_t>& reputation_current) {
    // With `first` = 1 the values come from columns 1 to 5; the squad query passes 2, because uid
    // and date come before them. A failure can leave the earlier outputs already written, but both
    // callers then drop the point.
    ca = TRY(optional_integer_column(statement, first));
    pa = TRY(optional_integer_column(statement, first + 1));
    value_native = TRY(optional_integer_column(statement, first + 2));
    reputation_world = TRY(optional_integer_column(statement, first + 3));
    reputation_current = TRY(optional_integer_column(statement, first + 4));
    return {};
}

} // namespace

Result<PlayerProgression> query_player_progression(Connection& connection, std::int64_t uid) {
    PlayerProgression progression;
    {
        auto statement = TRY(connection.prepare_cached(SQL_TRACKED_SINCE));
        TRY_VOID(statement.bind(1, uid));
        // The row itself makes the player tracked, not its date: a NULL since_date_packed still
        // gives tracked = true, with tracked_since empty.
        if (TRY(statement.step())) {
            progression.tracked = true;
            progression.tracked_since = TRY(optional_integer_column(statement, 0));
        }
    }
    {
        // Each statement has a block of its own, so it is destroyed before the next one is
        // prepared.
        auto statement = TRY(connection.prepare_cached(SQL_SNAPSHOTS));
        TRY_VOID(statement.bind(1, uid));
        while (TRY(statement.step())) {
            ProgressionPoint point;
            point.date_packed = TRY(integer_column(statement, 0));
            TRY_VOID(read_five_values(statement, 1, point.ca, point.pa, point.value_native,
                                      point.reputation_world, point.reputation_current));
            progression.scalars.push_back(point);
        }
    }
    {
        auto statement = TRY(connection.prepare_cached(SQL_ATTR_CHANGES));
        TRY_VOID(statement.bind(1, uid));
        while (TRY(statement.step())) {
            AttrChange change;
            change.date_packed = TRY(integer_column(statement, 0));
            change.attr_key = TRY(text_column(statement, 1));
            change.old_value = TRY(integer_column(statement, 2));
            change.new_value = TRY(integer_column(statement, 3));
            progression.attrs.push_back(std::move(change));
        }
    }
    return progression;
}

Result<SquadProgression> query_squad_progression(Connection& connection, std::optional<std::int64_t> since) {
    // Both texts are joined together once, on the first call, and kept for the later ones.
    static const std::string players_sql = squad_players_sql();
    static const std::string snapshots_sql = squad_snapshots_sql();
    SquadProgression progression;
    {
        auto statement = TRY(connection.prepare_cached(players_sql));
        // An empty `since` has to reach SQLite as NULL, which is what the `?1 IS NULL` tests look
        // for. One bind serves each place where ?1 stands in the text.
        TRY_VOID(statement.bind(1, since));
        while (TRY(statement.step())) {
            SquadProgressionPlayer player;
            player.uid = TRY(integer_column(statement, 0));
            player.common_name = TRY(optional_text_column(statement, 1));
            player.age = TRY(integer_column(statement, 2));
            // The id comes from the player's own row and the name from the joined club, so an id
            // can be present without a name.
            player.club_id = TRY(optional_integer_column(statement, 3));
            player.club_name = TRY(optional_text_column(statement, 4));
            progression.players.push_back(std::move(player));
        }
    }
    {
        // A change found here also satisfies the first EXISTS of CHANGED, so its uid is among the
        // players read above as long as the data does not change between the statements.
        auto statement = TRY(connection.prepare_cached(SQL_SQUAD_ATTR_CHANGES));
        TRY_VOID(statement.bind(1, since));
        while (TRY(statement.step())) {
            SquadAttrChange change;
            change.uid = TRY(integer_column(statement, 0));
            change.date_packed = TRY(integer_column(statement, 1));
            change.attr_key = TRY(text_column(statement, 2));
            change.old_value = TRY(integer_column(statement, 3));
            change.new_value = TRY(integer_column(statement, 4));
            progression.attrs.push_back(std::move(change));
        }
    }
    {
        auto statement = TRY(connection.prepare_cached(snapshots_sql));
        TRY_VOID(statement.bind(1, since));
        while (TRY(statement.step())) {
            SquadProgressionPoint point;
            point.uid = TRY(integer_column(statement, 0));
            point.date_packed = TRY(integer_column(statement, 1));
            TRY_VOID(read_five_values(statement, 2, point.ca, point.pa, point.value_native,
                                      point.reputation_world, point.reputation_current));
            progression.scalars.push_back(point);
        }
    }
    return progression;
}

} // namespace tessary::db::queries

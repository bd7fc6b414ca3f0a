/*
 * Maintains player_nationality from two sources: the nation ids read from each player's memory,
 * and the comma-separated demonyms kept as text in nat_raw. Both insert neutral rows with no caps
 * through the same statement. Locking the caps only updates, so a player's nationality rows must
 * exist before it has an effect.
 */
#include "reader/ingest/nationalities.hpp"

#include <string>
#include <unordered_map>
#include <utility>

#include "core/ascii.hpp"
#include "db/transaction.hpp"
#include "reader/knowledge.hpp"

namespace tessary::ingest {

namespace {

// A row that clashes with a stored one is dropped, so a repeated run does not reset a status or
// caps that were locked earlier.
constexpr std::string_view SQL_INSERT_NATIONALITY =
    "INSERT OR IGNORE INTO player_nationality (uid, nation_id, status, total_caps, youth_caps, is_non_fifa) "
    "VALUES (?1, ?2, 'NoInfo', 0, 0, 0)";
// Touches only the row for the player's own native nation. The one number fills both total and
// competitive caps; a player without a native nation matches no row.
constexpr std::string_view SQL_LOCK_CAPS =
    "UPDATE player_nationality SET status = 'DeclaredForNation', total_caps = ?2, competitive_caps = ?2 "
    "WHERE uid = ?1 AND nation_id = (SELECT native_nation_id FROM player WHERE uid = ?1)";
constexpr std::string_view SQL_PRIMARY_DEMONYMS =
    "SELECT p.native_nation_id, r.nationalities_text FROM nat_raw r JOIN player p ON p.uid = r.uid "
    "WHERE p.native_nation_id IS NOT NULL";
constexpr std::string_view SQL_RAW_NATIONALITIES = "SELECT uid, nationalities_text FROM nat_raw";

// Expects a query whose first column is an integer and whose second is text, and holds all its
// rows in memory.
template <class Row> Result<std::vector<Row>> collect_rows(db::Connection& connection, std::string_view sql) {
    auto statement = TRY(connection.prepare_cached(sql));
    std::vector<Row> rows;
    while (TRY(statement.step()))
        rows.emplace_back(statement.column_int64(0), statement.column_text(1));
    return rows;
}

} // namespace

VoidResult lock_international_caps(db::Connection& connection,
                                   const std::vector<reader::NativePlayer>& players) {
    return db::in_transaction(connection, [&]() -> VoidResult {
        auto statement = TRY(connection.prepare_cached(SQL_LOCK_CAPS));
        for (const reader::NativePlayer& player : players) {
            // Unknown and zero caps are both passed over, so such a player is not marked as
            // declared.
            if (!player.native_caps || *player.native_caps == 0) continue;
            TRY_VOID(statement.bind(1, player.uid));
            TRY_VOID(statement.bind(2, *player.native_caps));
            TRY(statement.execute());
        }
        return {};
    });
}

Result<std::int64_t> insert_nationalities(db::Connection& connection, const reader::MemorySource& memory,
                                          const std::vector<reader::NativePlayer>& players) {
    return db::in_transaction(connection, [&]() -> Result<std::int64_t> {
        auto statement = TRY(connection.prepare_cached(SQL_INSERT_NATIONALITY));
        std::int64_t inserted = 0;
        for (const reader::NativePlayer& player : players) {
            // Without an anchor address there is nothing to read the nationalities from.
            if (player.anchor_addr == 0) continue;
            for (std::int32_t nation_id : reader::read_player_nationalities(memory, player.anchor_addr)) {
                TRY_VOID(statement.bind(1, player.uid));
                TRY_VOID(statement.bind(2, static_cast<std::uint32_t>(nation_id)));
                // Counts rows really added; a pair that was already stored adds nothing.
                inserted += TRY(statement.execute()) > 0 ? 1 : 0;
            }
        }
        return inserted;
    });
}

Result<std::int64_t> resolve_nationality_pool(db::Connection& connection) {
    using Row = std::pair<std::int64_t, std::string>;
    // Both queries are read whole before anything is written.
    const auto primaries = TRY(collect_rows<Row>(connection, SQL_PRIMARY_DEMONYMS));
    // Learns which nation a demonym stands for from players whose native nation is known. The
    // first demonym in a player's text is taken as that nation's: "Scottish, English" on a player
    // of nation 7 maps "Scottish" to 7.
    std::unordered_map<std::string, std::int64_t> nation_of_demonym;
    for (const auto& [nation_id, text] : primaries) {
        std::string_view first = trim_ascii_space(std::string_view(text).substr(0, text.find(',')));
        // The first row to bring a demonym keeps it; later rows with another nation do not change
        // the mapping.
        if (!first.empty()) nation_of_demonym.try_emplace(std::string(first), nation_id);
    }

    const auto raw = TRY(collect_rows<Row>(connection, SQL_RAW_NATIONALITIES));
    // No transaction is opened here, unlike in the two functions above, so on an error the earlier
    // rows stay unless the caller holds one.
    auto insert = TRY(connection.prepare_cached(SQL_INSERT_NATIONALITY));
    std::int64_t matched = 0;
    for (const auto& [uid, text] : raw) {
        std::string_view rest = text;
        // Walks all the pieces, the first included. Empty ones, as in "Scottish,,Irish", and
        // demonyms absent from the map are passed over.
        for (;;) {
            auto comma = rest.find(',');
            std::string_view piece = trim_ascii_space(rest.substr(0, comma));
            if (!piece.empty()) {
                if (auto found = nation_of_demonym.find(std::string(piece));
                    found != nation_of_demonym.end()) {
                    TRY_VOID(insert.bind(1, uid));
                    TRY_VOID(insert.bind(2, found->second));
                    TRY(insert.execute());
                    // Counts matches, not new rows: a pair that was already stored is included.
                    ++matched;
                }
            }
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
    return matched;
}

} // namespace tessary::ingest

/*
 * Hands out the stored inputs of the recommendation score page by page, and writes or clears the
 * finished scores in the player table. Both writers check the save id first, and a mismatch ends
 * the call with 0 before anything is touched. Storing runs one prepared update per row inside a
 * single transaction; a failure in the loop or at the commit goes through the same rollback.
 */
#include "db/queries/rec_scores.hpp"

#include "db/column_values.hpp"
#include "db/save_meta.hpp"

namespace tessary::db::queries {

namespace {

// The order by uid keeps the pages apart: without it LIMIT and OFFSET could repeat or skip
// players. The LEFT JOINs keep players who have no player_managed row or no league.
constexpr std::string_view REC_INPUTS_SQL =
    "SELECT p.uid, p.top_ip_attr_pct, p.top_ip_role, m.best_position_short, "
    "l.reputation, p.sex\n"
    "         FROM player p\n"
    "         LEFT JOIN player_managed m ON m.uid = p.uid\n"
    "         LEFT JOIN league l ON l.id = p.native_competition_id\n"
    "         ORDER BY p.uid LIMIT ?1 OFFSET ?2";

// Writes that name a save only land in that save: the page may still believe another one is open.
bool names_open_save(Connection& connection, const std::optional<std::string>& save_id) {
    // A caller that names no save passes unchecked. If the newest id cannot be read, a named save
    // counts as a mismatch.
    if (!save_id) return true;
    auto latest = latest_save_meta(connection);
    return latest && *latest == *save_id;
}

// Ends a failed store: the open transaction, if the failure left one, is rolled back (its own failure
// is not the one to report).
void roll_back(Connection& connection) {
    // SQLite ends the transaction by itself after some errors, and a ROLLBACK outside a
    // transaction would only fail.
    if (!connection.is_autocommit()) (void)connection.execute_batch("ROLLBACK");
}

} // namespace

Result<std::vector<RecInputRow>> query_rec_inputs_page(Connection& connection, std::int64_t limit,
                                                       std::int64_t offset) {
    // With a page size of 5000, limits of 0, -1 and 6000 all become 5000, while 200 stays 200.
    const std::int64_t effective_limit =
        limit <= 0 || limit > REC_INPUTS_PAGE_SIZE ? REC_INPUTS_PAGE_SIZE : limit;
    const std::int64_t effective_offset = offset < 0 ? 0 : offset;
    auto statement = TRY(connection.prepare(REC_INPUTS_SQL));
    TRY_VOID(statement.bind_all(effective_limit, effective_offset));
    std::vector<RecInputRow> rows;
    while (TRY(statement.step())) {
        RecInputRow row;
        row.uid = TRY(integer_column(statement, 0));
        row.top_ip_attr_pct = TRY(optional_real_column(statement, 1));
        row.top_ip_role = TRY(optional_text_column(statement, 2));
        row.best_position_short = TRY(optional_text_column(statement, 3));
        row.league_reputation = TRY(optional_integer_column(statement, 4));
        row.sex = TRY(optional_integer_column(statement, 5));
        rows.push_back(std::move(row));
    }
    return rows;
}

Result<std::int64_t> store_rec_scores(Connection& connection, std::span<const RecScoreRow> rows,
                                      const std::optional<std::string>& save_id) {
    if (!names_open_save(connection, save_id)) return 0;
    TRY_VOID(connection.execute_batch("BEGIN DEFERRED"));
    {
        // The lambda gives TRY a function of its own to return from. An error in the loop
        // therefore lands in `written` and can be rolled back, instead of leaving store_rec_scores
        // with the transaction open.
        auto written = [&]() -> VoidResult {
            auto statement =
                TRY(connection.prepare("UPDATE player SET rec_score = ?2, rec_low_conf = ?3 WHERE uid = ?1"));
            for (const auto& row : rows) {
                std::optional<std::int64_t> low_conf;
                // Three states are stored: an empty flag as NULL, false as 0 and true as 1.
                if (row.rec_low_conf) low_conf = *row.rec_low_conf ? 1 : 0;
                TRY_VOID(statement.bind_all(row.uid, row.rec_score, low_conf));
                TRY_VOID(statement.execute());
            }
            return {};
        }();
        if (!written) {
            roll_back(connection);
            return fail(written.error());
        }
    }
    // A COMMIT can fail and leave the transaction open, for instance when the database is busy, so
    // this path rolls back too.
    auto committed = connection.execute_batch("COMMIT");
    if (!committed) {
        roll_back(connection);
        return fail(committed.error());
    }
    TRY_VOID(connection.execute_batch("PRAGMA optimize;"));
    return static_cast<std::int64_t>(rows.size());
}

Result<std::int64_t> clear_rec_scores(Connection& connection, const std::optional<std::string>& save_id) {
    if (!names_open_save(connection, save_id)) return 0;
    // A single statement is atomic in SQLite, so no explicit transaction is needed.
    return connection.execute(
        "UPDATE player SET rec_score = NULL, rec_low_conf = NULL WHERE rec_score IS NOT NULL");
}

} // namespace tessary::db::queries

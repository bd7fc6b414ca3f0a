/*
 * Answers three questions about competitions, each with its own fixed statement. The directory and
 * the nation's groups select the same four columns and share one row reader, while the name list
 * reads a single text column. A nation's groups take a second statement, which counts the senior
 * clubs that the first cannot place under a competition of a nation. A NULL sex parameter switches
 * the sex filter off in all of them.
 */
#include "db/queries/competitions.hpp"

#include "db/column_values.hpp"

namespace tessary::db::queries {

namespace {

// Follows the players' own competition, not their club's league. The inner join leaves out a
// competition without a matching player, so clubs needs no check for that.
constexpr std::string_view SQL_COMPETITION_DIRECTORY =
    "SELECT l.id, l.name, l.reputation, COUNT(DISTINCT p.native_club_id) AS clubs FROM league l JOIN player "
    "p "
    "ON p.native_competition_id = l.id WHERE l.name IS NOT NULL AND (?1 IS NULL OR p.sex = ?1) GROUP BY "
    "l.id, "
    "l.name, l.reputation ORDER BY l.reputation DESC, l.name COLLATE NOCASE ASC LIMIT 600";

// Counts through club.league_id and senior clubs only, unlike the directory. The subquery yields 0
// for a competition without a matching club, so such rows do come back and the caller removes
// them.
constexpr std::string_view SQL_NATION_COMPETITIONS =
    "SELECT l.id, l.name, l.reputation, (SELECT COUNT(DISTINCT c.id) FROM club c JOIN player p ON "
    "p.native_club_id = c.id WHERE c.league_id = l.id AND c.parent_club_id IS NULL AND (?2 IS NULL OR p.sex "
    "= "
    "?2)) AS clubs FROM league l WHERE l.nation_id = ?1 ORDER BY l.reputation DESC, l.name COLLATE NOCASE "
    "ASC";

// The nation's senior clubs whose competition is NULL, missing from the league table or of no nation.
constexpr std::string_view SQL_NATION_OTHER_CLUBS =
    "SELECT COUNT(DISTINCT c.id) FROM club c JOIN player p ON p.native_club_id = c.id LEFT JOIN league l ON "
    "l.id = c.league_id WHERE c.parent_club_id IS NULL AND (?2 IS NULL OR p.sex = ?2) AND c.nation_id = ?1 "
    "AND "
    "l.nation_id IS NULL";

// Grouping by name alone pools competitions that share one: two of the same name with clubs A and
// B in one and C in the other reach the threshold of 3 together.
constexpr std::string_view SQL_LIST_COMPETITIONS =
    "SELECT l.name FROM league l JOIN player p ON p.native_competition_id = l.id WHERE l.name IS NOT NULL "
    "AND "
    "(?1 IS NULL OR p.sex = ?1) GROUP BY l.name HAVING COUNT(DISTINCT p.native_club_id) >= 3 ORDER BY l.name "
    "COLLATE NOCASE ASC LIMIT 400";

// Relies on the column order id, name, reputation, clubs, which both statements that feed it must
// keep.
Result<CompetitionRow> read_competition_row(const Statement& statement) {
    CompetitionRow row;
    row.id = TRY(integer_column(statement, 0));
    row.name = TRY(text_column(statement, 1));
    row.reputation = TRY(optional_integer_column(statement, 2));
    row.clubs = TRY(integer_column(statement, 3));
    return row;
}

// Expects a statement with its parameters already bound and reads it to the end; an error in any
// row discards the rows read so far.
Result<std::vector<CompetitionRow>> competition_rows(Statement& statement) {
    std::vector<CompetitionRow> rows;
    while (TRY(statement.step()))
        rows.push_back(TRY(read_competition_row(statement)));
    return rows;
}

} // namespace

Result<std::vector<CompetitionRow>> query_competition_directory(Connection& connection,
                                                                std::optional<std::int64_t> sex) {
    auto statement = TRY(connection.prepare(SQL_COMPETITION_DIRECTORY));
    TRY_VOID(statement.bind(1, sex));
    return competition_rows(statement);
}

// The binding order is nation then sex, matching ?1 and ?2 in both statements.
Result<std::vector<CompetitionRow>> query_competition_groups(Connection& connection, std::int64_t nation_id,
                                                             std::optional<std::int64_t> sex) {
    auto statement = TRY(connection.prepare(SQL_NATION_COMPETITIONS));
    TRY_VOID(statement.bind_all(nation_id, sex));
    auto rows = TRY(competition_rows(statement));
    // Drops the competitions whose club count is 0; the order of the rest is unchanged.
    std::erase_if(rows, [](const CompetitionRow& row) { return row.clubs == 0; });

    auto others = TRY(connection.prepare(SQL_NATION_OTHER_CLUBS));
    TRY_VOID(others.bind_all(nation_id, sex));
    std::int64_t count = 0;
    if (TRY(others.step())) count = TRY(integer_column(others, 0));
    // Appended after the sorted rows, so the group comes last whatever its size. Its empty id
    // tells it from a real competition.
    if (count > 0)
        rows.push_back({.id = std::nullopt,
                        .name = std::string(OTHER_CLUBS_GROUP),
                        .reputation = std::nullopt,
                        .clubs = count});
    return rows;
}

Result<std::vector<std::string>> list_competitions(Connection& connection, std::optional<std::int64_t> sex) {
    auto statement = TRY(connection.prepare(SQL_LIST_COMPETITIONS));
    TRY_VOID(statement.bind(1, sex));
    std::vector<std::string> names;
    while (TRY(statement.step()))
        names.push_back(TRY(text_column(statement, 0)));
    return names;
}

} // namespace tessary::db::queries

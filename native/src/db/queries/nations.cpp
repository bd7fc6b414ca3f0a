/*
 * Answers three lookups over nations: a directory ranked by strength, the number of top-level
 * clubs placed in each nation, and a plain list of names. All three leave out nations without
 * matching players. The directory statement is a template completed on each call: under scout fog
 * the average ability becomes NULL, and the players behind the fallback strength are picked by
 * their league's reputation instead of their ability.
 */
#include "db/queries/nations.hpp"

#include <fmt/format.h>

#include "db/column_values.hpp"
#include "db/queries/search_text.hpp"
#include "db/utf8.hpp"

namespace tessary::db::queries {

namespace {

// {0}: the average ability column; {1}: the order that picks the nation's 25 players. Among equal keys
// SQLite picks as it finds them.
constexpr std::string_view SQL_NATION_DIRECTORY =
    "SELECT n.id, n.name, COUNT(p.uid), {0}, COALESCE(CASE WHEN n.reputation BETWEEN 0 AND 10000 THEN "
    "n.reputation END, (SELECT AVG(CASE WHEN l2.reputation BETWEEN 0 AND 10000 THEN l2.reputation END) FROM "
    "(SELECT p2.native_competition_id AS competition_id FROM player p2 WHERE p2.native_nation_id = n.id AND "
    "p2.ca IS NOT NULL AND (?1 IS NULL OR p2.sex = ?1) ORDER BY {1} LIMIT 25) top LEFT JOIN league l2 ON "
    "l2.id = top.competition_id)) AS strength FROM nation n JOIN player p ON p.native_nation_id = n.id WHERE "
    "(?1 IS NULL OR p.sex = ?1) AND (?2 IS NULL OR n.name LIKE ?2) GROUP BY n.id, n.name HAVING COUNT(p.uid) "
    ">= 1 ORDER BY strength DESC, COUNT(p.uid) DESC LIMIT ?3";

constexpr std::string_view BY_ABILITY = "p2.ca DESC";
// A player whose league is unknown has a NULL key, which SQLite sorts last under DESC, so he is
// picked only when fewer than 25 others have one.
constexpr std::string_view BY_COMPETITION_REPUTATION =
    "(SELECT l4.reputation FROM league l4 WHERE l4.id = p2.native_competition_id) DESC";

// The inner query gives one row per club that has no parent and at least one matching player;
// GROUP BY folds the club's many player rows, so the outer COUNT counts clubs. The league's nation
// goes before the club's own: a club of nation 1 in a league of nation 2 counts for nation 2.
constexpr std::string_view SQL_NATION_GROUPS =
    "SELECT n.id, n.name, COUNT(*) FROM (SELECT c.id AS club_id, COALESCE(l.nation_id, c.nation_id) AS "
    "nation_id FROM club c JOIN player p ON p.native_club_id = c.id LEFT JOIN league l ON l.id = c.league_id "
    "WHERE c.parent_club_id IS NULL AND (?1 IS NULL OR p.sex = ?1) AND COALESCE(l.nation_id, c.nation_id) IS "
    "NOT NULL GROUP BY c.id) placed JOIN nation n ON n.id = placed.nation_id GROUP BY n.id, n.name ORDER BY "
    "n.name COLLATE NOCASE ASC";

// The join gives one row per player; DISTINCT folds them to one per nation.
constexpr std::string_view SQL_LIST_NATIONS =
    "SELECT DISTINCT n.id, n.name FROM nation n JOIN player p ON p.native_nation_id = n.id ORDER BY n.name";

} // namespace

Result<std::vector<NationDirRow>> query_nation_directory(Connection& connection,
                                                         const NationDirQuery& query) {
    TRY_VOID(check_search_text(query.q));
    // Only the fixed fragments of this file are formatted into the SQL; the search text is bound
    // as a parameter.
    auto statement =
        TRY(connection.prepare(fmt::format(SQL_NATION_DIRECTORY, query.scout_fog ? "NULL" : "AVG(p.ca)",
                                           query.scout_fog ? BY_COMPETITION_REPUTATION : BY_ABILITY)));
    std::optional<std::string> pattern;
    // The text may match anywhere in the name: " fra " becomes "%fra%". Without a text NULL is
    // bound, which turns the name filter off.
    if (query.q) pattern = fmt::format("%{}%", utf8::trim_white_space(*query.q));
    TRY_VOID(statement.bind_all(query.sex, pattern, NATION_DIRECTORY_LIMIT));
    std::vector<NationDirRow> rows;
    while (TRY(statement.step())) {
        NationDirRow row;
        row.id = TRY(integer_column(statement, 0));
        row.name = TRY(text_column(statement, 1));
        row.players = TRY(integer_column(statement, 2));
        row.avg_ca = TRY(optional_real_column(statement, 3));
        // A nation reputation from 0 to 10000 is the strength itself. With 12000 or NULL the
        // picked players' leagues are averaged instead, skipping unusable values: 6000, 8000 and
        // NULL give 7000. If no value is usable the strength is none, and the nation sorts last.
        row.strength = TRY(optional_real_column(statement, 4));
        rows.push_back(std::move(row));
    }
    return rows;
}

Result<std::vector<NationGroup>> query_nation_groups(Connection& connection,
                                                     std::optional<std::int64_t> sex) {
    auto statement = TRY(connection.prepare(SQL_NATION_GROUPS));
    TRY_VOID(statement.bind(1, sex));
    std::vector<NationGroup> rows;
    while (TRY(statement.step())) {
        NationGroup row;
        row.id = TRY(integer_column(statement, 0));
        row.name = TRY(text_column(statement, 1));
        row.clubs = TRY(integer_column(statement, 2));
        rows.push_back(std::move(row));
    }
    return rows;
}

Result<std::vector<NationRef>> list_nations(Connection& connection) {
    auto statement = TRY(connection.prepare(SQL_LIST_NATIONS));
    std::vector<NationRef> rows;
    while (TRY(statement.step())) {
        NationRef row;
        row.id = TRY(integer_column(statement, 0));
        row.name = TRY(text_column(statement, 1));
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace tessary::db::queries

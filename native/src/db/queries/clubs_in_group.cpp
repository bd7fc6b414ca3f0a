/*
 * Builds one SELECT whose text depends on the query's options, binds its values and turns each row
 * into a ClubDirRow with the directory's reader. The text and the binds must make the same choices
 * in the same order: league or nation, sex if given, limit.
 */
#include "db/queries/clubs_in_group.hpp"

#include <fmt/format.h>

#include "db/queries/club_sanity.hpp"

namespace tessary::db::queries {

Result<std::vector<ClubDirRow>> query_clubs_in_group(Connection& connection, const ClubsInGroupQuery& query) {
    // Fog puts a literal NULL where the ability average would stand, so the column count and
    // positions stay the same for read_club_dir_row.
    std::string sql =
        fmt::format("SELECT c.id, c.name, (SELECT l2.name FROM league l2 WHERE l2.id = c.league_id), "
                    "COUNT(p.uid), {}, {}, "
                    "{} FROM club c JOIN player p ON p.native_club_id = c.id WHERE ",
                    query.scout_fog ? "NULL" : "AVG(p.ca)", SQUAD_VALUE_SUM, CLUB_FINANCE_COLUMNS);
    // A competition missing from the league table, or of no nation, leaves its clubs with their nation.
    if (query.league_id)
        sql += "c.parent_club_id IS NULL AND c.league_id = ?";
    else
        sql +=
            "c.parent_club_id IS NULL AND c.nation_id = ? AND (c.league_id IS NULL OR (SELECT nation_id FROM "
            "league WHERE id = c.league_id) IS NULL)";
    if (query.sex) sql += " AND p.sex = ?";
    // Fog changes the order as well, since a list sorted by average ability would give away the
    // hidden figure.
    sql += fmt::format(" GROUP BY c.id, c.name HAVING COUNT(p.uid) >= 1 ORDER BY {} LIMIT ?",
                       query.scout_fog ? CLUB_REPUTATION_ORDER : std::string_view("AVG(p.ca) DESC"));

    auto statement = TRY(connection.prepare(sql));
    // Plain ? placeholders number themselves by their place in the text: the limit is number 2
    // without a sex and 3 with one.
    int index = 0;
    TRY_VOID(statement.bind(++index, query.league_id ? *query.league_id : query.nation_id));
    if (query.sex) TRY_VOID(statement.bind(++index, *query.sex));
    TRY_VOID(statement.bind(++index, query.limit == 0 ? CLUBS_IN_GROUP_DEFAULT_LIMIT : query.limit));
    std::vector<ClubDirRow> rows;
    while (TRY(statement.step()))
        rows.push_back(TRY(read_club_dir_row(statement)));
    return rows;
}

} // namespace tessary::db::queries
